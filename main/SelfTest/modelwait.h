#pragma once
// Waiting for the model without blocking its thread: the main event loop keeps running (poll
// timer, queued results) in slices of 10 ms until the condition holds or the deadline passes.

#include <QString>
#include <functional>

class CoreModel;

// Waits until the model's scan has ended (`running` false); CheckFailure "scan timeout" when it
// is still running after 10 seconds.
void wait(CoreModel& model);

// Waits until `done` returns true; CheckFailure `timeoutLabel` when it has not after
// `seconds`.
void waitUntil(const std::function<bool()>& done, const QString& timeoutLabel, double seconds = 10);

// Waits until neither a file operation nor the scan that follows it runs; CheckFailure
// "cleanup/refresh timeout" after 10 seconds.
void waitUntilIdle(CoreModel& model);

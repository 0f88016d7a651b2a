#pragma once
// The headless modes' lines on standard output and standard error: UTF-8, one line per call,
// flushed at once so the order of the two streams is kept when both go to one terminal.

#include <QString>

namespace Console {

void out(const QString& line);
void err(const QString& line);

}  // namespace Console

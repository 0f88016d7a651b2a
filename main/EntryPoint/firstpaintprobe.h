#pragma once
// The cold-start probe's marker. When the environment variable PLOTMERE_FIRST_PAINT_PROBE is
// set, the windowed application writes one line to standard error as soon as the first paint of
// a window has been done and flushed:
//
//   plotmere-first-paint realtime_ns=N thread_cpu_ns=T process_cpu_ns=P
//
// N is the wall clock (CLOCK_REALTIME) in nanoseconds, so a script that noted the same clock
// just before starting the program gets the time from exec to the first painted window
// (bench/cold-start.sh). T and P are the CPU time spent until then by the interface thread and
// by the whole process (all threads), from exec: on a busy machine they vary much less than
// the wall clock. With the value "quit" the application then quits, so a profiler can
// follow one start-up to its end. Without the variable the probe does nothing at all.

#include <QObject>

class FirstPaintProbe final : public QObject {
public:
    // Watches the application's events only when the variable is set.
    FirstPaintProbe();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool armed_ = false;
};

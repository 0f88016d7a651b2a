#pragma once
// The program's headless command-line modes, chosen before any application object exists:
// "--self-test" (wins wherever it appears) runs NativeSelfTest, otherwise "--benchmark" runs
// NativeBenchmark. Each creates its own QApplication on the offscreen platform, so it needs no
// display and never shows a window.

// Which mode the arguments ask for (exact, case-sensitive whole arguments, any position).
enum class HeadlessMode { none, selfTest, benchmark };
HeadlessMode headlessModeFor(int argc, const char* const* argv);

// Runs the mode the arguments ask for and returns the process exit status: 0 on success; 1
// after writing "Native self-test failed: " or "Native benchmark failed: ", the failure's
// description and a newline to standard error. `handled` is false (and nothing happens) when
// no headless mode was asked for.
int runHeadlessModeIfRequested(int argc, char** argv, bool& handled);

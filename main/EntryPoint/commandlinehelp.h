#pragma once
// `plotmere --help` and `plotmere --version`: answered before anything else, without a display
// or an application object. The manual page (resources/man/plotmere.1) lists the same options.

#include <optional>
#include <string>

// The text to print when the arguments ask for help ("-h", "--help") or the version
// ("--version"), looked for before "--"; none otherwise. Help wins when both are asked.
std::optional<std::string> commandLineAnswer(int argc, const char* const* argv);

// The usage text of the program.
std::string commandLineHelp();

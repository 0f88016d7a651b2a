// `plotmere --help` and `--version` are answered before anything else; other arguments are left
// to the window.
#include "EntryPoint/commandlinehelp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Inserts the program name as argv[0], so each row lists only the user's arguments.
std::optional<std::string> answerFor(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "plotmere");
    return commandLineAnswer(static_cast<int>(arguments.size()), arguments.data());
}

TEST(CommandLineHelp, HelpAndVersionAreAnsweredAndNothingElseIs) {
    const std::string help = commandLineHelp();
    const std::string version = std::string("plotmere ") + PLOTMERE_TEST_VERSION + "\n";
    struct Row {
        std::vector<const char*> arguments;
        std::optional<std::string> answer;
    };
    // Help is answered wherever it appears, even after --version or beside a location. After "--"
    // it counts as a location. An option that only starts with "--help" gets no answer, nor does
    // an option the window handles, such as --self-test.
    const std::vector<Row> rows = {
        {{"--help"}, help},
        {{"-h", "/srv"}, help},
        {{"--version"}, version},
        {{"--version", "--help"}, help},
        {{"/srv"}, std::nullopt},
        {{"--self-test"}, std::nullopt},
        {{"--", "--help"}, std::nullopt},
        {{"--helpful"}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.empty() ? "" : row.arguments.front());
        EXPECT_EQ(answerFor(row.arguments), row.answer);
    }
    // rfind from position 0 checks that the help text begins with the usage line.
    EXPECT_EQ(help.rfind("Usage: plotmere [FOLDER | FILE]\n", 0), 0u);
}

}  // namespace

/*
 * Checks how the command line picks a headless mode, where the self-test finds its render folder,
 * and two parts of the benchmark: its median and its output lines. Each test calls a free function
 * or static member with fixed inputs and compares the result, so the tests share no state and need
 * no order. modeFor adds the program name that a real argv carries, so the tables list only the
 * options that follow it.
 */
#include "SelfTest/headlessmodes.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>
#include <vector>

#include "SelfTest/nativebenchmark.h"
#include "SelfTest/nativeselftest.h"

namespace {

// Takes the vector by value so the program name can go in front without changing the caller's row;
// data() then serves as argv and size() as argc.
HeadlessMode modeFor(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "plotmere");
    return headlessModeFor(int(arguments.size()), arguments.data());
}

TEST(HeadlessModes, SelfTestWinsAnywhereAndOnlyWholeExactArgumentsCount) {
    struct Row {
        std::vector<const char*> arguments;
        HeadlessMode expected;
    };
    // Only an argument exactly equal to --self-test or --benchmark counts, so a change of case, an
    // =value suffix, a single dash or a shortened name all give none. --self-test beats
    // --benchmark in either order, and an option's value such as /tmp/x does not hide it.
    const Row rows[] = {
        {{}, HeadlessMode::none},
        {{"--self-test"}, HeadlessMode::selfTest},
        {{"--benchmark"}, HeadlessMode::benchmark},
        {{"--benchmark", "--self-test"}, HeadlessMode::selfTest},
        {{"--self-test", "--benchmark"}, HeadlessMode::selfTest},
        {{"--render-dir", "/tmp/x", "--self-test"}, HeadlessMode::selfTest},
        {{"--Self-Test"}, HeadlessMode::none},
        {{"--self-test=1"}, HeadlessMode::none},
        {{"-self-test", "--bench"}, HeadlessMode::none},
        {{"--test-native-trash"}, HeadlessMode::none},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(modeFor(row.arguments), row.expected) << row.arguments.size();
    }
    // The program's own name is never an option.
    const char* onlyName[] = {"--self-test"};
    // With argc 1 there is nothing after argv[0] to look at, whatever argv[0] holds.
    EXPECT_EQ(headlessModeFor(1, onlyName), HeadlessMode::none);
}

TEST(HeadlessModes, RenderDirectoryNeedsAFollowingArgument) {
    const auto dir = [](QStringList arguments) { return NativeSelfTest::renderDirectory(arguments); };
    EXPECT_EQ(dir({QStringLiteral("plotmere"), QStringLiteral("--self-test"), QStringLiteral("--render-dir"),
                   QStringLiteral("out")}),
              QStringLiteral("out"));
    // A trailing --render-dir with no value gives nullopt, not an empty path.
    EXPECT_EQ(
        dir({QStringLiteral("plotmere"), QStringLiteral("--self-test"), QStringLiteral("--render-dir")}),
        std::nullopt);
    EXPECT_EQ(dir({QStringLiteral("plotmere"), QStringLiteral("--self-test")}), std::nullopt);
}

TEST(NativeBenchmark, MedianIsTheUpperMiddleSample) {
    EXPECT_EQ(NativeBenchmark::median({}), 0);
    EXPECT_EQ(NativeBenchmark::median({5}), 5);
    // With an even count the upper of the two middle values wins: {4, 1} sorts to 1, 4 and gives
    // 4, not their mean; the twelve samples 1 to 12 give 7, the seventh.
    EXPECT_EQ(NativeBenchmark::median({4, 1}), 4);
    EXPECT_EQ(NativeBenchmark::median({3, 1, 2}), 2);
    EXPECT_EQ(NativeBenchmark::median({9, 1, 7, 3, 5, 11, 2, 8, 4, 6, 10, 12}), 7);
}

// Scripts read the figures line by its fixed format: four figures in this order, nothing after
// them; figures added since come on a line of their own.
TEST(NativeBenchmark, FiguresLineKeepsItsFixedFormat) {
    const QRegularExpression fixedFormat(
        QStringLiteral("^scan_to_map_s=[0-9]+\\.[0-9]{3} wide_zoom_ms=[0-9]+\\.[0-9]{2} "
                       "layout_decode_median_ms=[0-9]+\\.[0-9]{2} layout_decode_max_ms=[0-9]+\\.[0-9]{2}$"));
    // The figures run from zero to five digits before the point, and 0.0004 rounds to zero, but
    // each must still print with its fixed number of decimals.
    for (const double figure : {0.0, 0.0004, 1.5, 12345.678}) {
        const QString line = NativeBenchmark::figuresLine(figure, figure, figure, figure);
        EXPECT_TRUE(fixedFormat.match(line).hasMatch()) << line.toStdString();
    }
    // Whole numbers also get their decimals, so 2 prints as 2.00.
    EXPECT_EQ(NativeBenchmark::figuresLine(1.5, 2, 3, 4),
              QStringLiteral("scan_to_map_s=1.500 wide_zoom_ms=2.00 layout_decode_median_ms=3.00 "
                             "layout_decode_max_ms=4.00"));
    EXPECT_EQ(NativeBenchmark::furtherFiguresLine(5), QStringLiteral("first_frame_ms=5.00"));
    EXPECT_EQ(NativeBenchmark::fixtureLine(QStringLiteral("ext4")),
              QStringLiteral("Owned ext4 fixture: 50,000 files; 20,000 immediate entries in one folder."));
}

}  // namespace

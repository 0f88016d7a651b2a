// The texts the history shows: the space past scans use, and what a forget left behind.
#include "History/historyflow.h"

#include <gtest/gtest.h>

namespace {

TEST(HistoryTexts, UsageLineReadsLikeTheMapsSizes) {
    struct Case {
        CoreDecoded<CoreHistoryUsage> usage;
        const char* shown;
    };
    // A non-empty fourth field is appended after the counts with a middle dot, while a non-empty
    // fifth replaces the whole line with the reason past scans are not used. Counts of one take
    // the singular, as in "1 scan of 1 folder".
    const Case cases[] = {
        {CoreHistoryUsage{}, "No past scans remembered"},
        {CoreHistoryUsage{1000, 1, 1, {}, {}}, "Past scans use 1000 B · 1 scan of 1 folder"},
        {CoreHistoryUsage{12897485, 4, 2, {}, {}}, "Past scans use 12.3 MiB · 4 scans of 2 folders"},
        {CoreHistoryUsage{std::uint64_t(1) << 30, 10, 1, {}, {}},
         "Past scans use 1.0 GiB · 10 scans of 1 folder"},
        {CoreHistoryUsage{2048, 1, 1, {QStringLiteral("/h/x: newer version")}, {}},
         "Past scans use 2.0 KiB · 1 scan of 1 folder · /h/x: newer version"},
        {CoreHistoryUsage{0, 0, 0, {}, QStringLiteral("the history folder '/h' belongs to another user")},
         "Past scans are not used: the history folder '/h' belongs to another user"},
        {unexpected(CoreDecodeError{CoreDecodeError::Kind::malformed, {}}),
         "Could not measure past scans: The data couldn’t be read because it isn’t in the correct format."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HistoryFlow::usageText(c.usage), QString::fromUtf8(c.shown));
    }
}

// Three outcomes are checked. Nothing left behind gives nullopt. Listed failures follow a heading,
// one per line. A reason says nothing was touched, with a full stop added after it.
TEST(HistoryTexts, AForgetFailsWhenAnythingStays) {
    EXPECT_EQ(HistoryFlow::forgetFailure(CoreHistoryForgetting{3, {}, {}}), std::nullopt);
    EXPECT_EQ(HistoryFlow::forgetFailure(CoreHistoryForgetting{
                  1, {QStringLiteral("a: Permission denied"), QStringLiteral("b: Busy")}, {}}),
              QStringLiteral("Some past scans could not be forgotten:\na: Permission denied\nb: Busy"));
    EXPECT_EQ(
        HistoryFlow::forgetFailure(
            CoreHistoryForgetting{0, {}, QStringLiteral("the history folder '/h' is a symbolic link")}),
        QStringLiteral("Nothing was forgotten or touched: the history folder '/h' is a symbolic link."));
    // Only the opening is pinned, since the rest is the decode error's own description, as the
    // malformed case in the usage test shows.
    EXPECT_TRUE(HistoryFlow::forgetFailure(unexpected(CoreDecodeError{CoreDecodeError::Kind::noDocument, {}}))
                    ->startsWith(QStringLiteral("Past scans could not be forgotten: ")));
}

}  // namespace

// The list's rows: sorted by size until a header is clicked, shares of the listed total, and
// rows kept (not reset) when a frame lists the same entries again.
#include "EntryList/entrytablemodel.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "EntryList/listedentriesmodel.h"

namespace {

// The step becomes the entry's trail, which rowForTrail looks up later, and the size text is the
// byte count followed by " B". Giving an item count marks a folder, with its kind left empty and
// shown as "Folder". Without one the kind is "other", so entry(0, "b.iso", 300) is shown as
// "Other" with an empty items cell.
CoreEntry entry(qint64 step, const char* name, std::uint64_t bytes, std::optional<std::uint64_t> items = {}) {
    CoreEntry e{{step},
                QString::fromUtf8(name),
                QStringLiteral("/r/") + QString::fromUtf8(name),
                QString::number(bytes) + QStringLiteral(" B"),
                items.has_value(),
                true};
    e.items = items;
    e.kind = items ? QString() : QStringLiteral("other");
    e.bytes = bytes;
    return e;
}

// The core lists entries largest first; equal sizes keep its order.
CoreFrame frameOf(QList<CoreEntry> entries) {
    // The root and the current folder are both "/r", the parent of every path that entry() builds.
    CoreFrame frame;
    frame.rootPath = QStringLiteral("/r");
    frame.path = QStringLiteral("/r");
    frame.entries = std::move(entries);
    return frame;
}

// Reads the name column's display text from top to bottom, which is the order the model currently
// shows.
QStringList names(const EntryTableModel& model) {
    QStringList listed;
    for (int row = 0; row < model.rowCount(); ++row) {
        listed << model.data(model.index(row, EntryTableModel::name)).toString();
    }
    return listed;
}

// The sizes are 600, 300, 50, 50 and 0, a total of 1000, so photos has a share of 0.6. Alpha and
// alder tie at 50, with Alpha first in the core's order. Their names differ only in letter case,
// so a name sort shows whether case is ignored.
const CoreFrame sample = frameOf({entry(2, "photos", 600, 40), entry(0, "b.iso", 300),
                                  entry(3, "Alpha", 50, 7), entry(1, "alder", 50, 2), entry(4, "empty", 0)});

TEST(EntryTableModel, SortsBySizeUntilAHeaderIsClicked) {
    EntryTableModel model;
    model.setFrame(sample);
    // A fresh model sorts by size with the largest first, so it shows the core's order unchanged.
    EXPECT_EQ(model.sortColumn(), EntryTableModel::size);
    EXPECT_EQ(names(model), (QStringList{"photos", "b.iso", "Alpha", "alder", "empty"}));

    // Each case sorts from whatever order the previous case left. Alpha still comes before alder
    // in the size and share cases, which shows that ties follow the core's order and not the
    // earlier sort.
    const struct {
        int column;
        Qt::SortOrder order;
        QStringList expected;
    } cases[] = {
        // Case is ignored.
        {EntryTableModel::name, Qt::AscendingOrder, {"alder", "Alpha", "b.iso", "empty", "photos"}},
        {EntryTableModel::name, Qt::DescendingOrder, {"photos", "empty", "b.iso", "Alpha", "alder"}},
        // Ties keep the core's order in both directions.
        {EntryTableModel::size, Qt::AscendingOrder, {"empty", "Alpha", "alder", "b.iso", "photos"}},
        {EntryTableModel::share, Qt::DescendingOrder, {"photos", "b.iso", "Alpha", "alder", "empty"}},
        // Files have no item count and come after every folder when sorted by most items.
        {EntryTableModel::items, Qt::DescendingOrder, {"photos", "Alpha", "alder", "b.iso", "empty"}},
    };
    // Items descending ranks photos (40), then Alpha (7), then alder (2). The files b.iso and
    // empty come last, in the core's order.
    for (const auto& c : cases) {
        model.sort(c.column, c.order);
        // The column and order are streamed into the message so a failure names its case.
        EXPECT_EQ(names(model), c.expected) << c.column << " " << c.order;
    }
}

TEST(EntryTableModel, ShowsSharesItemsAndKinds) {
    EntryTableModel model;
    model.setFrame(sample);
    // Reads a cell's display text.
    const auto text = [&](int row, int column) { return model.data(model.index(row, column)).toString(); };
    // 600 of the 1000 listed bytes gives 0.6, shown with one decimal as "60.0%". shareRole returns
    // the raw fraction.
    EXPECT_EQ(text(0, EntryTableModel::share), QStringLiteral("60.0%"));
    EXPECT_DOUBLE_EQ(
        model.data(model.index(0, EntryTableModel::share), EntryTableModel::shareRole).toDouble(), 0.6);
    EXPECT_EQ(text(0, EntryTableModel::items), QStringLiteral("40"));
    EXPECT_EQ(text(0, EntryTableModel::kind), QStringLiteral("Folder"));
    // A file has no item count, so its cell is empty rather than "0".
    EXPECT_EQ(text(1, EntryTableModel::items), QString());
    EXPECT_EQ(text(1, EntryTableModel::kind), QStringLiteral("Other"));
    // A zero share shows "0%" with no decimal, while a full share shows "100.0%".
    EXPECT_EQ(text(4, EntryTableModel::share), QStringLiteral("0%"));
    EXPECT_EQ(model.headerData(EntryTableModel::share, Qt::Horizontal).toString(), QStringLiteral("Share"));

    const struct {
        double share;
        const char* text;
    } shares[] = {{0, "0%"}, {0.0004, "< 0.1%"}, {0.0005, "0.1%"}, {0.123456, "12.3%"}, {1, "100.0%"}};
    for (const auto& c : shares) {
        EXPECT_EQ(EntryTableModel::shareText(c.share), QString::fromUtf8(c.text)) << c.share;
    }
}

// The apparent measure lists every name of a hard-linked file: each says it is one of several.
TEST(EntryTableModel, NamesOfOneFileAreMarked) {
    // A link count of 3 adds the "one of 3 names" note. A count of 1, or an entry whose count is
    // never set, shows the bare name.
    CoreEntry linked = entry(0, "movie.mkv", 9000);
    linked.links = 3;
    CoreEntry single = entry(1, "notes.txt", 10);
    single.links = 1;
    EntryTableModel model;
    model.setFrame(frameOf({linked, single, entry(2, "unknown", 5)}));
    EXPECT_EQ(names(model), (QStringList{"movie.mkv · one of 3 names", "notes.txt", "unknown"}));
    // The tooltip carries the kind "file" and the same note. The accessible text is the marked
    // name.
    EXPECT_TRUE(model.data(model.index(0, EntryTableModel::name), Qt::ToolTipRole)
                    .toString()
                    .endsWith(QStringLiteral(" · file · one of 3 names")));
    EXPECT_EQ(model.data(model.index(0, EntryTableModel::name), Qt::AccessibleTextRole).toString(),
              QStringLiteral("movie.mkv · one of 3 names"));

    // The other list model adds the same note. The linked entry is given twice, and row 1 still
    // carries the note.
    ListedEntriesModel largest;
    largest.setEntries({linked, linked, single}, 1);
    EXPECT_EQ(largest.data(largest.index(1, ListedEntriesModel::name)).toString(),
              QStringLiteral("movie.mkv · one of 3 names"));
    EXPECT_EQ(largest.data(largest.index(2, ListedEntriesModel::name)).toString(),
              QStringLiteral("notes.txt"));
}

TEST(EntryTableModel, TheSameEntriesAgainKeepTheRowsAndTheSortOrder) {
    EntryTableModel model;
    model.setFrame(sample);
    model.sort(EntryTableModel::name, Qt::AscendingOrder);
    // The spy counts only resets that happen after the first frame and the name sort.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    CoreFrame again = sample;
    // Only the selection differs and the entry list is equal, so the model updates without a
    // reset.
    again.selection = sample.entries[1];  // a new selection or a new size of the map
    model.setFrame(again);
    EXPECT_EQ(resets.count(), 0);

    // Dropping "empty" changes the list and causes one reset. The name sort chosen earlier
    // outlasts the reset, giving alder, Alpha, b.iso, photos.
    CoreFrame other = sample;
    other.entries.removeLast();
    model.setFrame(other);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(names(model), (QStringList{"alder", "Alpha", "b.iso", "photos"}));
    // The lookup uses the sorted rows. b.iso has trail {0} and sits at row 2 in name order. Trail
    // {4} belonged to the removed entry, so the result is -1.
    EXPECT_EQ(model.rowForTrail({0}), 2);
    EXPECT_EQ(model.rowForTrail({4}), -1);
}

// While comparing, each row carries its change: a column that sorts by the signed change, read
// by a screen reader as the cell's text, and in the row's tooltip with its baseline.
TEST(EntryTableModel, TheChangeColumnShowsAndSortsByTheChange) {
    // Attaches a change made of a status, a signed byte change and its text. The two members in
    // between are left empty.
    const auto changed = [](CoreEntry e, CoreChange::Status status, std::int64_t change, const char* text) {
        e.change = CoreChange{status, {}, {}, change, QString::fromUtf8(text)};
        return e;
    };
    CoreFrame frame = frameOf({changed(entry(2, "photos", 600, 40), CoreChange::Status::grown, 500, "+500 B"),
                               changed(entry(0, "b.iso", 300), CoreChange::Status::shrunk, -200, "−200 B"),
                               changed(entry(3, "new.bin", 50), CoreChange::Status::fresh, 50, "new"),
                               entry(4, "plain", 10)});
    frame.changeSince = QStringLiteral("13 Dec 2026, 09:14");
    EntryTableModel model;
    model.setFrame(frame);
    EXPECT_EQ(model.headerData(EntryTableModel::change, Qt::Horizontal).toString(), QStringLiteral("Change"));
    EXPECT_EQ(model.data(model.index(1, EntryTableModel::change), Qt::AccessibleTextRole).toString(),
              QStringLiteral("−200 B"));
    EXPECT_TRUE(model.data(model.index(0, EntryTableModel::name), Qt::ToolTipRole)
                    .toString()
                    .endsWith(QStringLiteral(" · +500 B since 13 Dec 2026, 09:14")));

    // plain has no change and sorts like a zero change. Descending gives +500, +50, none, then
    // −200, and ascending reverses that.
    model.sort(EntryTableModel::change, Qt::DescendingOrder);
    EXPECT_EQ(names(model), (QStringList{"photos", "new.bin", "plain", "b.iso"}));
    model.sort(EntryTableModel::change, Qt::AscendingOrder);
    EXPECT_EQ(names(model), (QStringList{"b.iso", "plain", "new.bin", "photos"}));
}

}  // namespace

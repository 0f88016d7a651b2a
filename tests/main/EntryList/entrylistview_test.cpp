// The list beside the map on a scripted session: it follows each frame, shares its selection
// with the map both ways, opens folders, and is a table for screen readers.
#include "EntryList/entrylistview.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "CoreModel/coremodel.h"
#include "EntryList/entrytablemodel.h"
#include "EntryList/listedentriesmodel.h"
#include "EntryList/listedentriesview.h"
#include "Preferences/preferencestore.h"
#include "scriptedscan.h"
#include "temp_tree.h"

namespace {

using plotmere::testing::ScriptedScan;
using plotmere::testing::TempTree;

class EntryListTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = tree.mkdir("root");
        tree.mkdir("root/photos");
        tree.file("root/photos/one.png", 90000);
        tree.file("root/photos/two.png", 30000);
        tree.file("root/notes.txt", 4000);
        tree.file("root/disk.iso", 50000);
        auto fake = std::make_unique<FakeCoreSession>();
        core = std::make_unique<ScriptedScan>(*fake);
        model = std::make_unique<CoreModel>(
            std::move(fake), PreferenceStore::file(prefs.filePath(QStringLiteral("prefs.ini"))));
        model->setListShown(true);
        core->scan(*model, QString::fromStdString(root));
        ASSERT_FALSE(model->frame().entries.isEmpty()) << model->message().toStdString();
    }

    QString nameAt(const EntryListView& list, int row) const {
        return list.entries()->data(list.entries()->index(row, EntryTableModel::name)).toString();
    }

    QTemporaryDir prefs;
    TempTree tree;
    std::string root;
    std::unique_ptr<ScriptedScan> core;
    std::unique_ptr<CoreModel> model;
};

TEST_F(EntryListTest, ListsTheViewedFolderLargestFirstWithItemsAndShares) {
    EntryListView list(model.get());
    ASSERT_EQ(list.entries()->rowCount(), 3);
    EXPECT_EQ(nameAt(list, 0), QStringLiteral("photos"));
    EXPECT_EQ(nameAt(list, 1), QStringLiteral("disk.iso"));
    EXPECT_EQ(nameAt(list, 2), QStringLiteral("notes.txt"));
    const auto text = [&](int row, int column) {
        return list.entries()->data(list.entries()->index(row, column)).toString();
    };
    EXPECT_EQ(text(0, EntryTableModel::items), QStringLiteral("2"));
    EXPECT_EQ(text(1, EntryTableModel::kind), QStringLiteral("Archives and disk images"));
    // Shares of what the folder's entries take, in the current measure.
    model->setApparent(true);
    EXPECT_EQ(text(0, EntryTableModel::share), QStringLiteral("69.0%"));  // 120,000 of 174,000
}

TEST_F(EntryListTest, SelectionIsSharedWithTheMapBothWays) {
    EntryListView list(model.get());
    // Keys in the list move the core's selection, and so the map's.
    list.setCurrentIndex(list.entries()->index(1, 0));
    ASSERT_TRUE(model->frame().selection.has_value());
    EXPECT_EQ(model->frame().selection->name, QStringLiteral("disk.iso"));
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(model->frame().selection->name, QStringLiteral("notes.txt"));

    // A selection made in the map becomes the list's current row.
    const CoreEntry photos = model->frame().entries.first();
    ASSERT_TRUE(model->navigate(CoreNavigation::select, photos.trail));
    EXPECT_EQ(list.currentIndex().row(), 0);
    EXPECT_TRUE(list.selectionModel()->isRowSelected(0));

    // Return opens a folder; on a file it does nothing.
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_TRUE(model->frame().path.endsWith(QStringLiteral("/photos")));
    ASSERT_EQ(list.entries()->rowCount(), 2);
    list.setCurrentIndex(list.entries()->index(0, 0));
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_TRUE(model->frame().path.endsWith(QStringLiteral("/photos")));
    // Backspace goes up and selects the folder left.
    QTest::keyClick(&list, Qt::Key_Backspace);
    EXPECT_EQ(model->frame().path, QString::fromStdString(root));
    EXPECT_EQ(nameAt(list, list.currentIndex().row()), QStringLiteral("photos"));
}

// A header click as the user makes it: on the section's middle.
void clickHeader(EntryListView& list, int column) {
    QHeaderView* header = list.horizontalHeader();
    const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
}

// Figures start largest first and names from A: the first click on a header sorts that way,
// the next turns it, and the description screen readers read says the order the rows are in.
TEST_F(EntryListTest, HeaderClicksSortFiguresLargestFirstAndTheDescriptionFollows) {
    EntryListView list(model.get());
    list.resize(700, 300);
    list.grab();  // lays the never-shown header out, as rendering does
    const auto names = [&] {
        QStringList all;
        for (int row = 0; row < list.entries()->rowCount(); ++row) {
            all << nameAt(list, row);
        }
        return all.join(u',');
    };
    const auto description = [&] { return list.accessibleDescription(); };
    EXPECT_EQ(names(), QStringLiteral("photos,disk.iso,notes.txt"));
    EXPECT_EQ(description(), QStringLiteral("The viewed folder's entries, largest first"));

    struct Row {
        int column;
        QString order;
        QString description;
    };
    const Row rows[] = {
        {EntryTableModel::size, QStringLiteral("photos,disk.iso,notes.txt"), QStringLiteral("largest first")},
        {EntryTableModel::size, QStringLiteral("notes.txt,disk.iso,photos"),
         QStringLiteral("smallest first")},
        {EntryTableModel::name, QStringLiteral("disk.iso,notes.txt,photos"),
         QStringLiteral("by name, A to Z")},
        {EntryTableModel::name, QStringLiteral("photos,notes.txt,disk.iso"),
         QStringLiteral("by name, Z to A")},
        // Files have no count and come after every folder.
        {EntryTableModel::items, QStringLiteral("photos,disk.iso,notes.txt"),
         QStringLiteral("most items first")},
        {EntryTableModel::share, QStringLiteral("photos,disk.iso,notes.txt"),
         QStringLiteral("largest first")},
        // Folders, which have no kind of file, come first.
        {EntryTableModel::kind, QStringLiteral("photos,disk.iso,notes.txt"),
         QStringLiteral("by kind, A to Z")},
    };
    for (const Row& row : rows) {
        clickHeader(list, row.column);
        EXPECT_EQ(names(), row.order) << row.column;
        EXPECT_EQ(description(), QStringLiteral("The viewed folder's entries, ") + row.description)
            << row.column;
    }
}

// Clicking a tile deep in the map selects an entry the list does not show: the list marks the
// row of the entry that holds it, and the map's own selection stays the deep one.
TEST_F(EntryListTest, ADeepSelectionMarksTheRowThatHoldsIt) {
    EntryListView list(model.get());
    const auto deep = std::find_if(model->frame().tiles.begin(), model->frame().tiles.end(),
                                   [](const CoreTile& tile) { return tile.entry.name == u"one.png"; });
    ASSERT_NE(deep, model->frame().tiles.end());
    ASSERT_TRUE(model->navigate(CoreNavigation::select, deep->entry.trail));
    ASSERT_EQ(list.currentIndex().row(), 0);
    EXPECT_EQ(nameAt(list, 0), QStringLiteral("photos"));
    EXPECT_TRUE(list.selectionModel()->isRowSelected(0));
    EXPECT_EQ(model->frame().selection->name, QStringLiteral("one.png"));
}

// The Kind column shows its longest name whole while Name keeps room of its own; in a narrow
// list Kind gives way first.
TEST_F(EntryListTest, KindIsWholeWhileNameHasRoom) {
    EntryListView list(model.get());
    const int kindText = list.fontMetrics().horizontalAdvance(QStringLiteral("Archives and disk images"));
    list.resize(800, 300);
    list.grab();
    EXPECT_GT(list.columnWidth(EntryTableModel::kind), kindText);
    EXPECT_GT(list.columnWidth(EntryTableModel::name), list.columnWidth(EntryTableModel::kind));
    list.resize(420, 300);
    list.grab();
    EXPECT_LT(list.columnWidth(EntryTableModel::kind), kindText);
    EXPECT_GE(list.columnWidth(EntryTableModel::name), list.columnWidth(EntryTableModel::kind));
    // Narrower still, as beside the map in a small window: the share's bar gives way, the names
    // keep their room, and the percentage still fits.
    list.resize(440, 300);
    list.grab();
    EXPECT_GE(list.columnWidth(EntryTableModel::name), EntryListView::nameMinimum);
    EXPECT_LT(list.columnWidth(EntryTableModel::share), EntryListView::shareWidth);
    EXPECT_GE(list.columnWidth(EntryTableModel::share),
              list.fontMetrics().horizontalAdvance(QStringLiteral("100.0%")));
    list.resize(800, 300);
    list.grab();
    EXPECT_EQ(list.columnWidth(EntryTableModel::share), EntryListView::shareWidth);
}

TEST_F(EntryListTest, ScreenReadersSeeANamedTable) {
    EntryListView list(model.get());
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&list);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(table->text(QAccessible::Name), QStringLiteral("Entries"));
    ASSERT_NE(table->tableInterface(), nullptr);
    EXPECT_EQ(table->tableInterface()->rowCount(), 3);
    EXPECT_EQ(table->tableInterface()->columnCount(), int(EntryTableModel::columnCount_));
}

TEST_F(EntryListTest, ChoosingAFoundEntryShowsItUnlessItsSnapshotIsGone) {
    model->setSearchPattern(QStringLiteral("*.PNG"));  // a capital: case counts, nothing matches
    ASSERT_TRUE(model->searchResult().has_value());
    EXPECT_EQ(model->searchResult()->matches, 0u);
    model->setSearchPattern(QStringLiteral("two"));
    ASSERT_EQ(model->searchResult()->results.size(), 1);

    ListedEntriesView found(model.get(), QStringLiteral("Search results"));
    found.entries()->setEntries(model->searchResult()->results, model->searchResult()->revision);
    ASSERT_TRUE(found.choose(0));
    EXPECT_TRUE(model->frame().path.endsWith(QStringLiteral("/photos")));
    EXPECT_EQ(model->frame().selection->name, QStringLiteral("two.png"));

    // After a new scan the listed trails may point elsewhere: the choice is refused.
    core->scan(*model, QString::fromStdString(root));
    EXPECT_FALSE(found.choose(0));
    EXPECT_EQ(model->frame().path, QString::fromStdString(root));
}

}  // namespace

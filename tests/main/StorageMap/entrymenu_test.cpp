// The entry menu: its items, order, enabling, the revision each item carries, and dispatch.
#include "StorageMap/entrymenu.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include "mapfixture.h"

namespace {

using plotmere::testing::MapFixture;

class EntryMenuTest : public MapFixture {};

// One menu item reduced to plain values, so a whole menu can be compared as a list.
struct Item {
    QString text;  // empty for the separator
    bool enabled;
};

QList<Item> itemsOf(const QMenu& menu) {
    QList<Item> items;
    for (const QAction* action : menu.actions()) {
        items.append({action->isSeparator() ? QString() : action->text(), action->isEnabled()});
    }
    return items;
}

QStringList textsOf(const QMenu& menu) {
    QStringList texts;
    for (const Item& item : itemsOf(menu)) {
        texts.append(item.text);
    }
    return texts;
}

// The tests rely on Move to Trash being the last item, as both menu layouts below show.
QAction* trashItem(const QMenu& menu) {
    return menu.actions().last();
}

const QString trashText = QStringLiteral("Move to Trash…");

TEST_F(EntryMenuTest, HoldsExactlyTheEntryActions) {
    scan();
    // A folder's menu starts with Open Folder, while a file's menu starts at Show in File Manager,
    // and both end with a separator and the trash item.
    const auto folderMenu = buildEntryMenu(model.get(), entry(QStringLiteral("Projects")));
    EXPECT_EQ(folderMenu->title(), QStringLiteral("Projects"));
    EXPECT_EQ(textsOf(*folderMenu),
              (QStringList{QStringLiteral("Open Folder"), QStringLiteral("Show in File Manager"),
                           QStringLiteral("Copy Path"), QString(), trashText}));
    EXPECT_TRUE(folderMenu->actions()[3]->isSeparator());
    const auto fileMenu = buildEntryMenu(model.get(), entry(QStringLiteral("notes.txt")));
    EXPECT_EQ(textsOf(*fileMenu), (QStringList{QStringLiteral("Show in File Manager"),
                                               QStringLiteral("Copy Path"), QString(), trashText}));
    // No item carries a keyboard shortcut.
    for (const QAction* action : fileMenu->actions()) {
        EXPECT_TRUE(action->shortcut().isEmpty());
    }
    // Every item carries its action, the entry and the revision the menu was built under.
    const auto command = entryMenuCommand(*trashItem(*fileMenu));
    ASSERT_TRUE(command);
    EXPECT_EQ(command->action, EntryAction::trash);
    EXPECT_EQ(command->entry, entry(QStringLiteral("notes.txt")));
    EXPECT_EQ(command->revision, model->snapshotRevision());
    // In the file menu, index 2 is the separator.
    EXPECT_FALSE(entryMenuCommand(*fileMenu->actions()[2])) << "the separator carries nothing";
}

TEST_F(EntryMenuTest, EnablingFollowsModelBusyAndTrashability) {
    scan();
    struct Case {
        const char* what;
        std::function<std::unique_ptr<QMenu>()> build;
        bool othersEnabled;
        bool trashEnabled;
    };
    CoreEntry rootEntry = entry(QStringLiteral("Projects"));
    // With its trail cleared and its path and name set to the scan root, the entry stands for the
    // root itself, which can be opened but not trashed.
    rootEntry.trail.clear();
    rootEntry.path = root();
    rootEntry.name = root();
    const Case cases[] = {
        {"idle, a file", [&] { return buildEntryMenu(model.get(), entry(QStringLiteral("notes.txt"))); },
         true, true},
        {"idle, a folder", [&] { return buildEntryMenu(model.get(), entry(QStringLiteral("Projects"))); },
         true, true},
        {"the scan root", [&] { return buildEntryMenu(model.get(), rootEntry); }, true, false},
        {"no model", [&] { return buildEntryMenu(nullptr, entry(QStringLiteral("notes.txt"))); }, false,
         false},
    };
    // In each case every item except the separator and the trash item follows othersEnabled, and
    // the trash item follows trashEnabled.
    for (const Case& c : cases) {
        const auto menu = c.build();
        SCOPED_TRACE(c.what);
        for (const QAction* action : menu->actions()) {
            if (action->isSeparator()) {
                continue;
            }
            EXPECT_EQ(action->isEnabled(), action == trashItem(*menu) ? c.trashEnabled : c.othersEnabled)
                << action->text().toStdString();
        }
    }
    // Without a model the trash item still carries a command, with revision 0.
    EXPECT_EQ(
        entryMenuCommand(*trashItem(*buildEntryMenu(nullptr, entry(QStringLiteral("notes.txt")))))->revision,
        0u);

    // While a scan runs every item is disabled.
    model->scan();
    ASSERT_TRUE(model->busy());
    const auto busyMenu = buildEntryMenu(model.get(), entry(QStringLiteral("Projects")));
    for (const Item& item : itemsOf(*busyMenu)) {
        if (!item.text.isEmpty()) {
            EXPECT_FALSE(item.enabled) << item.text.toStdString();
        }
    }
    core.finish(*model);
    ASSERT_FALSE(model->running());
}

TEST_F(EntryMenuTest, DispatchRequestsConfirmationAndStaleMenusAreRefused) {
    scan();
    const auto menu = buildEntryMenu(model.get(), entry(QStringLiteral("notes.txt")));
    ASSERT_TRUE(trashItem(*menu)->isEnabled());
    // Running the trash item only raises a pending confirmation for notes.txt, and the file stays
    // on disk.
    EXPECT_TRUE(runEntryMenuCommand(model.get(), *trashItem(*menu)));
    ASSERT_TRUE(model->trashFlow().pendingTrash());
    EXPECT_EQ(model->trashFlow().pendingTrash()->target.entry.path, path("notes.txt"));
    EXPECT_TRUE(QFileInfo::exists(path("notes.txt"))) << "only the confirmation is requested";
    // The request is cancelled so that nothing is left pending when the next scan runs.
    model->trashFlow().cancelTrash();

    // A menu built before a fresh scan cannot act on it, although the same entry still exists.
    const auto stale = buildEntryMenu(model.get(), entry(QStringLiteral("notes.txt")));
    scan();
    EXPECT_EQ(model->snapshotRevision(), 2u);
    EXPECT_FALSE(runEntryMenuCommand(model.get(), *trashItem(*stale)));
    EXPECT_FALSE(model->trashFlow().pendingTrash());
    ASSERT_TRUE(model->trashFlow().actionError());
    EXPECT_EQ(*model->trashFlow().actionError(),
              QStringLiteral("The selection belongs to an older scan. Select an item from the current map."));
    // Without a model the command is refused as well.
    EXPECT_FALSE(runEntryMenuCommand(nullptr, *trashItem(*stale)));

    // Through the view: choosing Open Folder in a fresh menu zooms.
    model->trashFlow().setActionError(std::nullopt);
    // The view builds the same kind of menu, with Open Folder first for a folder, and triggering
    // it zooms the view's frame to Projects.
    const auto fresh = view->entryMenu(entry(QStringLiteral("Projects")));
    fresh->actions().first()->trigger();
    EXPECT_EQ(view->frame().path, path("Projects"));
}

}  // namespace

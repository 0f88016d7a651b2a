// The Biggest Changes window on a scripted session: what it lists while comparing, that a row
// shows its entry in the map, and that a gone entry offers nothing but its path.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <memory>

#include "BiggestChanges/biggestchangeswindow.h"
#include "CoreModel/coremodel.h"
#include "CoreSession/fakecoresession.h"
#include "EntryList/listedentriesmodel.h"
#include "EntryList/listedentriesview.h"
#include "Preferences/preferencestore.h"

namespace {

using CallKind = FakeCoreSession::CallKind;

// Builds a listed entry that carries a change. The name is the last section of the path, the size
// shown is the size now, and the delta is now minus then, with a missing side counted as zero. For
// "/srv/old", then 4096 and now absent give 0 − 4096 = −4096. For "/srv/a/log", 2048 − 1 gives
// 2047.
CoreEntry changed(CoreChange::Status status, QList<qint64> trail, const char* path,
                  std::optional<std::uint64_t> then, std::optional<std::uint64_t> now, const char* text,
                  const char* thenSize, const char* nowSize) {
    CoreEntry entry{std::move(trail),
                    QString::fromUtf8(path).section(u'/', -1),
                    QString::fromUtf8(path),
                    QString::fromUtf8(nowSize),
                    false,
                    true};
    // The change keeps both sizes and their own texts, so a row can show Then and Now apart from
    // the signed change text.
    entry.change = CoreChange{status,
                              then,
                              now,
                              std::int64_t(now.value_or(0)) - std::int64_t(then.value_or(0)),
                              QString::fromUtf8(text),
                              QString::fromUtf8(thenSize),
                              QString::fromUtf8(nowSize)};
    return entry;
}

// The fixture is a scripted session that reports one finished scan of /srv and a succeeded compare
// job. It offers a comparison only once `inForce` is set. The model is built on it with
// preferences in a temporary folder, and it is scanned once before the window is made.
class BiggestChanges : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<FakeCoreSession>();
        session = owned.get();
        // The lambda reads `status` at each poll, so assigning the member later changes what the
        // next poll reports.
        session->onStatus = [this] { return CoreDecoded<CoreStatus>(status); };
        session->setFrame(CoreFrame{
            QStringLiteral("/srv"), QStringLiteral("/srv"), QStringLiteral("9 GiB"), false, {}, {}, {}});
        session->onSnapshotSource = [] {
            return CoreDecoded<std::optional<SnapshotSource>>(
                SnapshotSource{SnapshotSource::Kind::scan, {}, {}, {}, QStringLiteral("/srv")});
        };
        session->onJob = [] {
            return CoreDecoded<CoreJob>(
                CoreJob{CoreJob::Kind::compare, false, CoreJob::Outcome::succeeded, {}});
        };
        // The comparison stays absent until compare() sets `inForce`, so a refresh before that
        // sees nothing to list.
        session->onComparison = [this] {
            return CoreDecoded<std::optional<CoreComparison>>(
                inForce
                    ? std::optional<CoreComparison>(CoreComparison{
                          1, {QStringLiteral("/h/a.json"), QStringLiteral("/srv"), std::nullopt, {}}, {}, {}})
                    : std::nullopt);
        };
        // The answer echoes the revision it was asked for and counts 12 changes in all, but lists
        // only two. The first is a gone entry with an empty trail, the second a grown one at trail
        // {0, 1}. This is why the heading reads "The 2 largest changes of 12".
        session->onChanges = [](std::uint64_t revision, const QList<qint64>&, SizeMeasure, std::uint32_t) {
            using S = CoreChange::Status;
            return CoreDecoded<CoreChanges>(CoreChanges{
                revision,
                CoreEntry{
                    {}, QStringLiteral("srv"), QStringLiteral("/srv"), QStringLiteral("9 GiB"), true, true},
                12,
                {changed(S::gone, {}, "/srv/old", 4096, std::nullopt, "−4.0 KiB", "4.0 KiB", ""),
                 changed(S::grown, {0, 1}, "/srv/a/log", 1, 2048, "+2.0 KiB", "1 B", "2.0 KiB")}});
        };
        model = std::make_unique<CoreModel>(
            std::move(owned), PreferenceStore::file(prefsDir.filePath(QStringLiteral("prefs.ini"))));
        // A finished scan gives the model a snapshot, which it needs before compareWith starts
        // anything.
        model->setPath(QStringLiteral("/srv"));
        model->scan();
        status = {false, 1, 10, QStringLiteral("Scanned")};
        model->poll();
        window = std::make_unique<BiggestChangesWindow>(model.get());
    }

    // Starts the compare, then makes the comparison available, and then polls so the model reads
    // it. The order matters: polling before `inForce` is set would leave the model not comparing.
    void compare() {
        model->compareWith("/h/a.json");
        inForce = true;
        model->poll();
        ASSERT_TRUE(model->comparing());
    }

    // Members are destroyed in reverse order, so the window goes before the model it points to,
    // and the preference folder outlives the model that writes into it.
    QTemporaryDir prefsDir;
    FakeCoreSession* session = nullptr;
    CoreStatus status;
    bool inForce = false;
    std::unique_ptr<CoreModel> model;
    std::unique_ptr<BiggestChangesWindow> window;
};

TEST_F(BiggestChanges, listsChangesWithTheirSizesThenAndNowOnlyWhileComparing) {
    // Before any comparison, the list is empty and the heading invites a comparison.
    window->refresh();
    EXPECT_EQ(window->list()->entries()->rowCount(), 0);
    EXPECT_TRUE(window->heading()->text().startsWith(u"Compare with an earlier scan"));

    compare();
    window->refresh();
    const ListedEntriesModel* rows = window->list()->entries();
    ASSERT_EQ(rows->rowCount(), 2);
    ASSERT_EQ(rows->columnCount(), 4);
    const auto cell = [rows](int row, int column) { return rows->data(rows->index(row, column)).toString(); };
    const QStringList headers{QStringLiteral("Path"), QStringLiteral("Change"), QStringLiteral("Then"),
                              QStringLiteral("Now")};
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(rows->headerData(column, Qt::Horizontal).toString(), headers[column]);
    }
    EXPECT_EQ(cell(0, 0), QStringLiteral("/srv/old"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("−4.0 KiB · gone"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("4.0 KiB"));
    // A gone entry has no size now; its empty text is shown as an en dash.
    EXPECT_EQ(cell(0, 3), QStringLiteral("–"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("+2.0 KiB"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("2.0 KiB"));
    EXPECT_EQ(window->heading()->text(), QStringLiteral("The 2 largest changes of 12 in /srv since a.json"));

    // Stopping does not clear the rows by itself; they empty only at the next refresh.
    model->stopComparing();
    EXPECT_EQ(rows->rowCount(), 2) << "a hidden window lists again when it is next opened";
    window->refresh();
    EXPECT_EQ(rows->rowCount(), 0);
}

TEST_F(BiggestChanges, aRowShowsItsEntryButAGoneOneOnlyOffersItsPath) {
    compare();
    window->refresh();
    session->onShowEntry = [](std::uint64_t, const QList<qint64>&) { return true; };
    session->forgetCalls();
    // Choosing the gone row returns false and sends no showEntry call to the session.
    EXPECT_FALSE(window->list()->choose(0)) << "a gone entry has no place in the map";
    EXPECT_TRUE(session->callsOf(CallKind::showEntry).empty());
    EXPECT_TRUE(window->list()->choose(1));
    ASSERT_EQ(session->callsOf(CallKind::showEntry).size(), 1u);
    // The call carries the row's trail and the revision 1 that the changes were listed for.
    EXPECT_EQ(session->callsOf(CallKind::showEntry).front().trail, (QList<qint64>{0, 1}));
    EXPECT_EQ(session->callsOf(CallKind::showEntry).front().revision, 1u);

    // The gone row's menu holds the single Copy Path action, which puts the full path on the
    // clipboard.
    const auto gone = window->rowMenu(0);
    ASSERT_TRUE(gone);
    ASSERT_EQ(gone->actions().size(), 1);
    EXPECT_EQ(gone->actions().front()->text(), QStringLiteral("Copy Path"));
    gone->actions().front()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("/srv/old"));

    const auto present = window->rowMenu(1);
    ASSERT_TRUE(present);
    QStringList texts;
    for (QAction* action : present->actions()) {
        // Separators are skipped so that only real action texts are compared.
        if (!action->isSeparator()) {
            texts << action->text();
        }
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("Show in File Manager")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Move to Trash…")));
}

}  // namespace

// The entry-action alert as the main window presents it: the Move to Trash confirmation with a
// stand-in Trash, cancellation, failures shown before confirmations, and closing the window.

#include <sys/stat.h>

#include <QAction>
#include <QPushButton>

#include "NativeApp/actionalertpresenter.h"
#include "NativeApp/browsebutton.h"
#include "NativeApp/folderbar.h"
#include "NativeApp/nativetoolbar.h"
#include "NativeApp/scanbutton.h"
#include "NativeApp/spinner.h"
#include "contentfixture.h"

namespace {

using namespace plotmere::testing;

// Uses lstat so a symbolic link is checked itself rather than its target; any failure of the call,
// not only a missing entry, counts as absent.
bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Each test starts after a full scan, with boxes built but never opened because the show hook does
// nothing; the tests find them through currentBox and click their buttons directly.
class ActionAlertTest : public ContentFixture {
protected:
    void SetUp() override {
        ContentFixture::SetUp();
        // Boxes stay hidden; the tests press their buttons.
        presenter().setShow([](QMessageBox&) {});
        scanToEnd();
    }

    ActionAlertPresenter& presenter() const { return *content->alerts(); }

    // Matches the exact button text of the box now presented; null when no box is up or no button
    // has that label, so tests assert before clicking.
    QAbstractButton* button(const QString& label) const {
        QMessageBox* box = presenter().currentBox();
        if (box == nullptr) {
            return nullptr;
        }
        for (QAbstractButton* candidate : box->buttons()) {
            if (candidate->text() == label) {
                return candidate;
            }
        }
        return nullptr;
    }

    // Trash must be accepted at the current snapshot revision and must put a confirmation up.
    // These are ASSERTs inside a helper, so a failure only leaves the helper while the calling
    // test carries on.
    void requestTrash(const std::string& path) {
        ASSERT_TRUE(model->perform(EntryAction::trash, entry(path), model->snapshotRevision()))
            << model->trashFlow().actionError().value_or(QString()).toStdString();
        ASSERT_NE(presenter().currentBox(), nullptr) << "the confirmation is presented";
    }
};

TEST_F(ActionAlertTest, confirmationNamesThePathLiterallyAndMovesOnlyAfterConfirming) {
    requestTrash(odd);
    QMessageBox& box = *presenter().currentBox();
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Move to Trash?"));
    EXPECT_EQ(box.text(), QStringLiteral("Move to Trash?"));
    // The name holds markup characters; they are shown as typed, never interpreted.
    EXPECT_TRUE(box.informativeText().contains(qs(odd).toHtmlEscaped()))
        << box.informativeText().toStdString();
    ASSERT_NE(button(QStringLiteral("Cancel")), nullptr);
    ASSERT_NE(button(QStringLiteral("Move to Trash")), nullptr);
    EXPECT_EQ(box.buttonRole(button(QStringLiteral("Move to Trash"))), QMessageBox::DestructiveRole);
    EXPECT_EQ(box.escapeButton(), button(QStringLiteral("Cancel")));
    EXPECT_TRUE(exists(odd));

    // The click takes the box down at once, while the move itself waits until settles lets it end,
    // so the busy state of the folder bar and toolbar can be checked in between.
    button(QStringLiteral("Move to Trash"))->click();
    EXPECT_EQ(presenter().currentBox(), nullptr);
    ASSERT_TRUE(model->mutationRunning());
    // While the move runs: a spinner instead of Scan; Up, Full and Browse off.
    FolderBar& bar = *content->folderBar();
    EXPECT_TRUE(bar.spinner()->isVisibleTo(content.get()));
    EXPECT_FALSE(bar.scanButton()->isVisibleTo(content.get()));
    EXPECT_FALSE(content->toolbar()->upAction()->isEnabled());
    EXPECT_FALSE(content->toolbar()->fullAction()->isEnabled());
    EXPECT_FALSE(bar.browseButton()->isEnabled());

    ASSERT_TRUE(settles());
    EXPECT_FALSE(exists(odd));
    EXPECT_EQ(trash->moved, 1);
    EXPECT_TRUE(model->message().startsWith(QStringLiteral("Moved to Trash · ")))
        << model->message().toStdString();
    EXPECT_TRUE(bar.scanButton()->isVisibleTo(content.get()));
}

TEST_F(ActionAlertTest, cancellingLeavesEverythingAsItWas) {
    requestTrash(big);
    // Taken after the confirmation is up; the same revision after Cancel shows the snapshot was
    // not replaced.
    const std::uint64_t revision = model->snapshotRevision();
    button(QStringLiteral("Cancel"))->click();
    EXPECT_EQ(presenter().currentBox(), nullptr);
    EXPECT_FALSE(model->trashFlow().pendingTrash().has_value());
    EXPECT_FALSE(model->trashFlow().trashPresented());
    EXPECT_FALSE(model->busy());
    EXPECT_TRUE(exists(big));
    EXPECT_EQ(trash->moved, 0);
    EXPECT_EQ(model->snapshotRevision(), revision);
}

TEST_F(ActionAlertTest, aFailureIsShownBeforeAPendingConfirmationAndOkClearsIt) {
    requestTrash(big);
    // The counting hook replaces the silent one after the confirmation is already up, so only
    // boxes presented from here on are counted: the error box makes it one, and clearing it after
    // OK must not bring the confirmation back as a second.
    int shown = 0;
    presenter().setShow([&shown](QMessageBox&) { ++shown; });
    model->trashFlow().setActionError(QStringLiteral("Something went wrong."));
    EXPECT_EQ(shown, 1);
    QMessageBox* box = presenter().currentBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QString::fromUtf8("Couldn’t complete the action"));
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral("Something went wrong.")));
    ASSERT_EQ(box->buttons().size(), 1);
    button(QStringLiteral("OK"))->click();
    EXPECT_FALSE(model->trashFlow().actionError().has_value());
    EXPECT_FALSE(model->trashFlow().trashPresented()) << "dismissing the alert ends its presentation";
    EXPECT_EQ(presenter().currentBox(), nullptr);
    EXPECT_EQ(shown, 1) << "no box comes up while the answered one is cleared";
    EXPECT_TRUE(exists(big));
}

// Destroying the content while a confirmation waits must withdraw the trash request; the model
// stays, and the fixture's TearDown then finds the content already null.
TEST_F(ActionAlertTest, closingTheWindowWithdrawsThePendingConfirmation) {
    requestTrash(big);
    ASSERT_TRUE(model->trashFlow().pendingTrash().has_value());
    content.reset();
    EXPECT_FALSE(model->trashFlow().pendingTrash().has_value());
    EXPECT_FALSE(model->trashFlow().trashPresented());
    EXPECT_TRUE(exists(big));
}

}  // namespace

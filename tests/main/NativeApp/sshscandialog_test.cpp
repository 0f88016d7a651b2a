// The Scan over SSH dialog against a stand-in ssh: a failure before the scan file arrives shows
// in the dialog, which stays open for another try (and raises no alert); once the file begins to
// arrive the dialog closes and the map takes over; Cancel while waiting cancels the scan.

#include "NativeApp/sshscandialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "EntryActions/trashflow.h"
#include "RemoteScan/remotescan.h"
#include "contentfixture.h"

namespace {

using namespace plotmere::testing;

class SshScanDialogTest : public ContentFixture {
protected:
    // The dialog as the window opens it, filled in and never shown.
    SshScanDialog& dialog() {
        if (!dialog_) {
            dialog_ = new SshScanDialog(*model, content.get());
            dialog_->host()->setText(QStringLiteral("nas"));
            dialog_->path()->setText(QStringLiteral("/srv"));
        }
        return *dialog_;
    }

    SshScanDialog* dialog_ = nullptr;
};

TEST_F(SshScanDialogTest, aFailureShowsInTheDialogWhichStaysForAnotherTry) {
    scanToEnd();
    model->remoteScan().setSsh(QStringLiteral("/nonexistent/ssh"), {});
    dialog().accept();
    // A program that cannot start is reported by the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog().waiting(); }, 10000));
    EXPECT_NE(dialog().result(), QDialog::Accepted);
    EXPECT_TRUE(dialog().problem()->text().startsWith(
        QStringLiteral("Cannot scan nas:/srv over SSH: Could not run /nonexistent/ssh")))
        << dialog().problem()->text().toStdString();
    EXPECT_TRUE(dialog().scanButton()->isEnabled()) << "ready for another try";
    EXPECT_FALSE(model->trashFlow().actionError()) << "shown where the user acted, not in an alert";

    // A host that ends without a word: still said in the dialog, after the wait.
    model->remoteScan().setSsh(QStringLiteral("/bin/sh"),
                               {QStringLiteral("-c"), QStringLiteral("exit 1"), QStringLiteral("ssh")});
    dialog().accept();
    EXPECT_TRUE(dialog().waiting());
    EXPECT_FALSE(dialog().scanButton()->isEnabled());
    EXPECT_EQ(dialog().problem()->text(), QStringLiteral("Connecting to nas…"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog().waiting(); }, 10000));
    EXPECT_EQ(
        dialog().problem()->text(),
        QStringLiteral("Cannot scan nas:/srv over SSH: ssh ended with status 1. · previous map retained"));
    EXPECT_FALSE(model->trashFlow().actionError());
}

TEST_F(SshScanDialogTest, theDialogClosesOnceTheScanFileArrivesAndCancelCancels) {
    model->remoteScan().setSsh(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("printf '[1,2,{}'; exec sleep 30"), QStringLiteral("ssh")});
    dialog().accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog().result() == QDialog::Accepted; }, 10000));
    EXPECT_FALSE(dialog().waiting());
    model->remoteScan().cancel();  // the stand-in would write on for half a minute

    delete dialog_;
    dialog_ = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->running(); }, 10000));
    model->remoteScan().setSsh(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("exec sleep 30"), QStringLiteral("ssh")});
    dialog().accept();
    ASSERT_TRUE(model->running());
    dialog().reject();
    EXPECT_FALSE(model->running());
    EXPECT_FALSE(model->remoteScan().running());
}

}  // namespace

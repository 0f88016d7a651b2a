/*
 * Builds the Scan over SSH form and moves it between an editing state and a waiting state, with
 * waiting_ as the switch. While editing, check() runs on every keystroke and asks
 * SshCommand::refusal whether the host and folder can be used. accept() hands them to the model
 * and enters the waiting state. Two model signals end the wait: actionFailed for sshScan calls
 * failed() and the dialog stays open, while RemoteScan::streamReady closes it through the base
 * accept. reject() cancels a scan that is still waiting.
 */
#include "NativeApp/sshscandialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CoreModel/coremodel.h"
#include "RemoteScan/remotescan.h"
#include "RemoteScan/sshcommand.h"

SshScanDialog::SshScanDialog(CoreModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setWindowTitle(QStringLiteral("Scan over SSH"));
    // Wide enough for a host with a user and a domain, and for a path, without scrolling.
    setMinimumWidth(460);
    host_ = new QLineEdit(this);
    host_->setPlaceholderText(QStringLiteral("server or user@server"));
    host_->setAccessibleName(QStringLiteral("Host"));
    path_ = new QLineEdit(QStringLiteral("/"), this);
    path_->setAccessibleName(QStringLiteral("Folder on the host"));
    problem_ = new QLabel(this);
    problem_->setWordWrap(true);
    auto* note = new QLabel(
        QStringLiteral("Runs plotmere-scan on the host, or ncdu when it has none. The host must accept your "
                       "SSH key: no password is asked."),
        this);
    note->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Host:"), host_);
    form->addRow(QStringLiteral("Folder:"), path_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    // With AcceptRole the box emits accepted, which is routed to the overridden accept below, so a
    // click starts the scan instead of closing the dialog.
    scan_ = buttons->addButton(QStringLiteral("Scan"), QDialogButtonBox::AcceptRole);
    scan_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &SshScanDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SshScanDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
    connect(host_, &QLineEdit::textChanged, this, &SshScanDialog::check);
    connect(path_, &QLineEdit::textChanged, this, &SshScanDialog::check);
    connect(&model_, &CoreModel::actionFailed, this,
            [this](CoreModel::UserAction action, const QString& reason) {
                // Failures of other actions, and failures that arrive after Cancel has cleared
                // waiting_, are ignored here.
                if (waiting_ && action == CoreModel::UserAction::sshScan) {
                    failed(reason);
                }
            });
    // The scan file begins to arrive: the map and the status line take over from here.
    connect(&model_.remoteScan(), &RemoteScan::streamReady, this, [this] {
        if (waiting_) {
            waiting_ = false;
            // The base version is called because waiting_ is already false, so the overridden
            // accept would pass its guard and start a second scan.
            QDialog::accept();
        }
    });
    // Sets the button and the problem line for the initial fields (an empty host and "/") before
    // any edit.
    check();
}

SshScanDialog* SshScanDialog::ask(QWidget* parent, CoreModel& model) {
    auto* dialog = new SshScanDialog(model, parent);
    // open() returns at once, so the returned pointer stays valid only until the user closes the
    // dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    return dialog;
}

void SshScanDialog::check() {
    // While waiting, the problem line holds the "Connecting to" text and Scan must stay disabled,
    // so nothing is recomputed.
    if (waiting_) {
        return;
    }
    const auto refused = SshCommand::refusal(host_->text().trimmed(), path_->text());
    // An empty field needs no explanation; anything else that cannot be used says why.
    const bool empty = host_->text().trimmed().isEmpty() || path_->text().isEmpty();
    // An empty host is refused, so Scan is disabled, but no text is shown. A host that is filled
    // in but refused shows the refusal reason.
    problem_->setText(refused && !empty ? *refused : QString());
    problem_->setVisible(refused && !empty);
    scan_->setEnabled(!refused);
}

void SshScanDialog::accept() {
    // Return can reach this slot even with Scan disabled, so the fields are checked again here.
    if (waiting_ || SshCommand::refusal(host_->text().trimmed(), path_->text())) {
        return;
    }
    if (model_.busy()) {
        failed(QStringLiteral("Wait until the running scan or move has ended."));
        return;
    }
    const QString host = host_->text().trimmed();
    // waiting_ must be true before scanOverSsh. Otherwise the actionFailed handler would ignore an
    // immediate refusal and leave "Connecting" shown.
    setWaiting(true);
    problem_->setText(QStringLiteral("Connecting to ") + host + QStringLiteral("…"));
    problem_->setVisible(true);
    // A refusal comes back at once through actionFailed, which ends the wait.
    model_.scanOverSsh(host, path_->text());
}

void SshScanDialog::reject() {
    if (waiting_) {
        // waiting_ is cleared before cancelling so that any actionFailed for this scan that
        // arrives from here on is ignored.
        waiting_ = false;
        model_.cancel();
    }
    QDialog::reject();
}

void SshScanDialog::setWaiting(bool waiting) {
    waiting_ = waiting;
    host_->setReadOnly(waiting);
    path_->setReadOnly(waiting);
    scan_->setEnabled(!waiting);
}

void SshScanDialog::failed(const QString& reason) {
    // The wait must end first because check() returns early while waiting. check() then sets
    // Scan's state, and the reason replaces whatever text it left.
    setWaiting(false);
    check();
    problem_->setText(reason);
    problem_->setVisible(true);
    host_->setFocus(Qt::OtherFocusReason);
}

#include "NativeApp/sshscandialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CoreModel/coremodel.h"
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
    check();
}

SshScanDialog* SshScanDialog::ask(QWidget* parent, CoreModel& model) {
    auto* dialog = new SshScanDialog(model, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    return dialog;
}

void SshScanDialog::check() {
    const auto refused = SshCommand::refusal(host_->text().trimmed(), path_->text());
    // An empty field needs no explanation; anything else that cannot be used says why.
    const bool empty = host_->text().trimmed().isEmpty() || path_->text().isEmpty();
    problem_->setText(refused && !empty ? *refused : QString());
    problem_->setVisible(refused && !empty);
    scan_->setEnabled(!refused);
}

void SshScanDialog::accept() {
    if (SshCommand::refusal(host_->text().trimmed(), path_->text())) {
        return;
    }
    model_.scanOverSsh(host_->text().trimmed(), path_->text());
    QDialog::accept();
}

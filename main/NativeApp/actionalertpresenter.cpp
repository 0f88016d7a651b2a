#include "NativeApp/actionalertpresenter.h"

#include <QAbstractButton>
#include <QPushButton>

#include "EntryActions/trashflow.h"

namespace {

QMessageBox::ButtonRole boxRole(NativeActionAlert::Role role) {
    switch (role) {
        case NativeActionAlert::Role::cancel:
            return QMessageBox::RejectRole;
        case NativeActionAlert::Role::destructive:
            return QMessageBox::DestructiveRole;
        case NativeActionAlert::Role::accept:
            break;
    }
    return QMessageBox::AcceptRole;
}

// The message as rich text that shows every character of it literally: names in a path must
// never be read as markup.
QString literalRichText(const QString& text) {
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return QLatin1String("<p>") + escaped + QLatin1String("</p>");
}

}  // namespace

std::unique_ptr<QMessageBox> makeActionAlertBox(const NativeActionAlert& alert, QWidget* parent,
                                                ActionAlertButtons* buttons) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(alert.isTrash() ? QMessageBox::Warning : QMessageBox::Critical);
    box->setWindowTitle(alert.title());
    box->setTextFormat(Qt::PlainText);
    box->setText(alert.title());
    box->setInformativeText(literalRichText(alert.message()));
    for (const NativeActionAlert::Button& button : alert.buttons()) {
        QPushButton* made = box->addButton(button.label, boxRole(button.role));
        if (buttons != nullptr) {
            buttons->append({made, button});
        }
        if (button.role == NativeActionAlert::Role::cancel || !alert.isTrash()) {
            // Escape and Return both choose the safe answer.
            box->setEscapeButton(made);
            box->setDefaultButton(made);
        }
    }
    return box;
}

ActionAlertPresenter::ActionAlertPresenter(TrashFlow& flow, QWidget* window)
    : QObject(window), flow_(&flow), window_(window), show_([](QMessageBox& box) { box.open(); }) {
    connect(&flow, &TrashFlow::alertChanged, this, &ActionAlertPresenter::refresh);
}

ActionAlertPresenter::~ActionAlertPresenter() {
    if (box_) {
        box_->disconnect(this);
        delete box_.data();
    }
}

void ActionAlertPresenter::refresh() {
    if (flow_.isNull()) {
        return;
    }
    const auto active = flow_->activeAlert();
    if (active == shown_ && (box_ || !active)) {
        return;
    }
    withdraw();
    if (!active) {
        return;
    }
    shown_ = active;
    buttons_.clear();
    // Owned by the window as its Qt parent; withdraw() deletes it.
    QMessageBox* box = makeActionAlertBox(*active, window_, &buttons_).release();
    box_ = box;
    connect(box, &QMessageBox::buttonClicked, this, [this](QAbstractButton* clicked) { finished(clicked); });
    // Closing the box without a button (window manager, Escape without an escape button).
    connect(box, &QDialog::finished, this, [this] { finished(nullptr); });
    show_(*box);
}

void ActionAlertPresenter::withdraw() {
    shown_.reset();
    buttons_.clear();
    if (QMessageBox* box = box_) {
        box_ = nullptr;
        box->disconnect(this);
        box->hide();
        box->deleteLater();
    }
}

void ActionAlertPresenter::finished(QAbstractButton* clicked) {
    if (!shown_ || flow_.isNull()) {
        withdraw();
        return;
    }
    const NativeActionAlert alert = *shown_;
    std::optional<NativeActionAlert::Effect> effect;
    for (const auto& [button, described] : buttons_) {
        if (button == clicked) {
            effect = described.effect;
        }
    }
    // Withdrawn first: the answer may bring up another alert (a confirmation that turned out to
    // be stale), which the flow then announces and refresh() presents.
    withdraw();
    flow_->answerAlert(alert, effect);
}

#include "NativeApp/actionalertpresenter.h"

#include <QAbstractButton>
#include <QPushButton>

#include "CoreModel/coremodel.h"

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

ActionAlertPresenter::ActionAlertPresenter(CoreModel& model, QWidget* window)
    : QObject(window), model_(&model), window_(window), show_([](QMessageBox& box) { box.open(); }) {
    // Any of the three inputs of the active alert can change it.
    connect(&model, &CoreModel::actionErrorChanged, this, &ActionAlertPresenter::refresh);
    connect(&model, &CoreModel::trashPresentedChanged, this, &ActionAlertPresenter::refresh);
    connect(&model, &CoreModel::pendingTrashChanged, this, &ActionAlertPresenter::refresh);
}

ActionAlertPresenter::~ActionAlertPresenter() {
    if (box_) {
        box_->disconnect(this);
        delete box_.data();
    }
}

void ActionAlertPresenter::refresh() {
    if (dismissing_ || model_.isNull()) {
        return;
    }
    const auto active =
        NativeActionAlert::active(model_->actionError(), model_->trashPresented(), model_->pendingTrash());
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
    if (!shown_ || model_.isNull()) {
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
    dismissing_ = true;
    withdraw();
    // The dismissal first: the model no longer presents the alert and its error is cleared.
    // Only then the button's effect, so an error it raises (a confirmation that turned out to
    // be stale) is shown as a new alert instead of being cleared with the old one.
    model_->setTrashPresented(false);
    model_->setActionError(std::nullopt);
    if (effect && !model_.isNull()) {
        switch (*effect) {
            case NativeActionAlert::Effect::cancelTrash:
                model_->cancelTrash();
                break;
            case NativeActionAlert::Effect::confirmTrash:
                if (const TrashRequest* request = alert.request()) {
                    model_->confirmTrash(*request);
                }
                break;
            case NativeActionAlert::Effect::clearError:
                model_->setActionError(std::nullopt);
                break;
        }
    }
    dismissing_ = false;
    refresh();
}

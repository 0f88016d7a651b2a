#pragma once
// Shows the model's one entry-action alert (a failure, or the Move to Trash confirmation) as a
// window-modal message box while it is active, and hands every dismissal back to the model:
// the confirmation's buttons cancel or confirm exactly the request that was shown, and however
// the box goes away, the model stops presenting it and its error is cleared. A failure is shown
// in preference to a pending confirmation.

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "EntryActions/nativeactionalert.h"

class CoreModel;

// The buttons of a prepared box with what each one stands for.
using ActionAlertButtons = QList<std::pair<QAbstractButton*, NativeActionAlert::Button>>;

// A window-modal message box for `alert`, not shown: its title, the message shown literally,
// its buttons in their roles (Escape and Return on the safe answer). `buttons` receives them.
std::unique_ptr<QMessageBox> makeActionAlertBox(const NativeActionAlert& alert, QWidget* parent,
                                                ActionAlertButtons* buttons = nullptr);

class ActionAlertPresenter : public QObject {
    Q_OBJECT
public:
    // How a prepared box is put on screen; by default window-modal without blocking (open()).
    // Tests substitute one that leaves it hidden and press its buttons themselves.
    using Show = std::function<void(QMessageBox&)>;

    ActionAlertPresenter(CoreModel& model, QWidget* window);
    ~ActionAlertPresenter() override;

    void setShow(Show show) { show_ = std::move(show); }

    // Brings the box in line with the model's active alert: nothing to do when the same alert is
    // shown; otherwise the shown box is withdrawn and the active one, if any, presented.
    void refresh();

    // The box currently presented, if any.
    QMessageBox* currentBox() const { return box_; }
    const std::optional<NativeActionAlert>& shownAlert() const { return shown_; }

private:
    void withdraw();
    void finished(QAbstractButton* clicked);

    QPointer<CoreModel> model_;
    QPointer<QWidget> window_;
    Show show_;
    QPointer<QMessageBox> box_;
    std::optional<NativeActionAlert> shown_;
    ActionAlertButtons buttons_;
    bool dismissing_ = false;
};

#pragma once
// Shows the Trash flow's active alert (a failure, or the Move to Trash confirmation) as a
// window-modal message box, and hands every answer back to the flow: which alert was shown and
// which button, if any, ended it. What is shown, and what an answer does, is the flow's.

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "EntryActions/nativeactionalert.h"

class TrashFlow;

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

    ActionAlertPresenter(TrashFlow& flow, QWidget* window);
    ~ActionAlertPresenter() override;

    void setShow(Show show) { show_ = std::move(show); }

    // Brings the box in line with the flow's active alert: nothing to do when the same alert is
    // shown; otherwise the shown box is withdrawn and the active one, if any, presented.
    void refresh();

    // The box currently presented, if any.
    QMessageBox* currentBox() const { return box_; }
    const std::optional<NativeActionAlert>& shownAlert() const { return shown_; }

private:
    void withdraw();
    void finished(QAbstractButton* clicked);

    QPointer<TrashFlow> flow_;
    QPointer<QWidget> window_;
    Show show_;
    QPointer<QMessageBox> box_;
    std::optional<NativeActionAlert> shown_;
    ActionAlertButtons buttons_;
};

#pragma once
// The Scan over SSH dialog: a host (as the user's ssh understands it, so aliases of the ssh
// configuration work) and a folder on it. "Scan" stays disabled while the two cannot be used, and
// the reason shows under the fields. "Scan" starts the model's scan over SSH and the dialog
// waits, saying so, until the scan file begins to arrive (then it closes and the map takes
// over); a failure before that shows under the fields and the dialog stays for another try.
// Cancel while it waits cancels the scan.

#include <QDialog>

class CoreModel;
class QLabel;
class QLineEdit;
class QPushButton;

class SshScanDialog : public QDialog {
    Q_OBJECT
public:
    SshScanDialog(CoreModel& model, QWidget* parent = nullptr);

    // Shows a window-modal dialog over `parent`, deleted when closed.
    static SshScanDialog* ask(QWidget* parent, CoreModel& model);

    QLineEdit* host() const { return host_; }
    QLineEdit* path() const { return path_; }
    QPushButton* scanButton() const { return scan_; }
    QLabel* problem() const { return problem_; }
    // A scan started here runs and nothing has arrived yet.
    bool waiting() const { return waiting_; }

public Q_SLOTS:
    void accept() override;
    void reject() override;

private:
    void check();
    void setWaiting(bool waiting);
    void failed(const QString& reason);

    CoreModel& model_;
    QLineEdit* host_;
    QLineEdit* path_;
    QLabel* problem_;
    QPushButton* scan_;
    bool waiting_ = false;
};

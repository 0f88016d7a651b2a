/*
 * Shows the Compare With dialog, lists earlier scans and starts a comparison from the chosen row
 * or file. The constructor builds the widgets and connects the model's rememberedListed signal to
 * listed. ask opens the dialog before requesting the list, so the reply always finds the
 * connection in place. listed keeps the records in records_ so that a row index maps back to a
 * record. accept turns the current row into a path for the model. Scan File… closes the chooser
 * and opens a separate file dialog, which also compares through the model.
 */
#include "NativeApp/comparechooser.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "CoreModel/coremodel.h"
#include "CoreSession/displaytext.h"

CompareChooser::CompareChooser(CoreModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("compareChooser"));
    setWindowTitle(QStringLiteral("Compare With"));
    setMinimumWidth(420);
    // The heading names the model source's root when there is a source, otherwise the shown
    // frame's root.
    const QString root = model.source() ? model.source()->rootPath : model.frame().rootPath;
    heading_ = new QLabel(QStringLiteral("Earlier scans of ") + root + QLatin1Char(':'), this);
    heading_->setWordWrap(true);
    scans_ = new QListWidget(this);
    scans_->setAccessibleName(QStringLiteral("Earlier scans"));
    heading_->setBuddy(scans_);
    note_ = new QLabel(QStringLiteral("Looking for earlier scans…"), this);
    note_->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    scanFile_ = buttons->addButton(QStringLiteral("Scan File…"), QDialogButtonBox::ActionRole);
    compare_ = buttons->addButton(QStringLiteral("Compare"), QDialogButtonBox::AcceptRole);
    compare_->setDefault(true);
    // Compare stays disabled until the list has a current row; currentRowChanged turns it on for
    // any row ≥ 0.
    compare_->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &CompareChooser::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CompareChooser::reject);
    connect(scanFile_, &QPushButton::clicked, this, [this] {
        // The parent and model are read before reject(), and the file dialog is parented to the
        // chooser's parent rather than the chooser, so it stays open after the chooser closes and
        // is deleted.
        QWidget* over = parentWidget();
        CoreModel& chosenModel = model_;
        reject();
        askScanFile(over, chosenModel);
    });
    connect(scans_, &QListWidget::currentRowChanged, this,
            [this](int row) { compare_->setEnabled(row >= 0); });
    connect(scans_, &QListWidget::itemActivated, this, [this] { accept(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    layout->addWidget(scans_, 1);
    layout->addWidget(note_);
    layout->addWidget(buttons);
    // This connection is made last, once every widget that listed touches exists.
    connect(&model.comparison(), &ComparisonFlow::rememberedListed, this, &CompareChooser::listed);
}

CompareChooser* CompareChooser::ask(QWidget* parent, CoreModel& model) {
    auto* dialog = new CompareChooser(model, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    // The list is requested only after the dialog is open, so a fast reply still lands in a
    // visible dialog.
    model.listRememberedScans();
    return dialog;
}

void CompareChooser::askScanFile(QWidget* parent, CoreModel& model) {
    auto* open = new QFileDialog(parent, QStringLiteral("Compare with Scan File"));
    open->setAttribute(Qt::WA_DeleteOnClose);
    open->setWindowModality(Qt::WindowModal);
    open->setAcceptMode(QFileDialog::AcceptOpen);
    open->setFileMode(QFileDialog::ExistingFile);
    open->setNameFilters(
        {QStringLiteral("Scan files (*.json *.json.gz *.json.zst)"), QStringLiteral("All files (*)")});
    open->setLabelText(QFileDialog::Accept, QStringLiteral("Compare"));
    QObject::connect(open, &QFileDialog::fileSelected, &model,
                     [&model](const QString& file) { model.compareWith(QFile::encodeName(file)); });
    open->open();
}

void CompareChooser::listed(const QByteArray&, const RememberedScans& scans, const QString& failure) {
    // records_ is replaced wholesale on every reply, so rows and records come from the same reply.
    records_ = scans.records;
    scans_->clear();
    // Two scans in the same minute read alike without their seconds: they get them.
    QList<std::int64_t> times;
    for (const RememberedScan& record : std::as_const(records_)) {
        times.append(record.timestamp);
    }
    scans_->addItems(DisplayText::distinctTimes(times));
    QStringList notes;
    // A failure message takes the place of the "none remembered" text; the reply's issues are
    // appended in either case.
    if (!failure.isEmpty()) {
        notes << failure;
    } else if (records_.isEmpty()) {
        notes << QStringLiteral(
            "No earlier scans of this folder are remembered yet. Each scan is remembered when it "
            "finishes; to compare now, choose a scan file.");
    }
    notes << scans.issues;
    note_->setText(notes.join(QLatin1Char('\n')));
    note_->setVisible(!notes.isEmpty());
    // With records, the first row is selected, which enables Compare. Without them, Scan File…
    // becomes the default button, so Enter opens the file dialog.
    if (!records_.isEmpty()) {
        scans_->setCurrentRow(0);
        scans_->setFocus(Qt::OtherFocusReason);
    } else {
        scanFile_->setDefault(true);
        scanFile_->setFocus(Qt::OtherFocusReason);
    }
}

void CompareChooser::accept() {
    const int row = scans_->currentRow();
    // With no current row (−1) or a row past the records, nothing happens and the dialog stays
    // open. For example, Enter pressed before the list arrives.
    if (row < 0 || row >= records_.size()) {
        return;
    }
    // The comparison is started before the dialog closes, while model_ is still reachable through
    // this dialog.
    model_.compareWith(records_[row].path);
    QDialog::accept();
}

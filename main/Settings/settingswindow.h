#pragma once
// The Settings window: three tabs (Appearance, Layout, About) that edit the shared model's
// appearance record, text size and gap, offer "Forget remembered folder", remember past scans
// (the setting, the space they use and "Forget past scans"), show version and support
// information and open the release documents. There is no save button: every control
// writes straight into the model, which saves at once, and the window follows the model's
// change signals, so it also shows changes made elsewhere. Escape closes it; assistive tools
// see a window named "Settings".

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <utility>

#include "Appearance/nativepalette.h"
#include "Appearance/nativevisuals.h"
#include "ReleaseDocuments/releasedocument.h"
#include "ReleaseDocuments/releasedocumentsheet.h"

class ChromeAnchor;
class CoreModel;
class QCheckBox;
class SegmentedControl;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTabWidget;

class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 540;
    static constexpr int height = 650;

    // `initialTab` is "appearance", "layout" or "about"; anything else opens "appearance".
    // The model is held weakly: once it is gone the controls do nothing.
    explicit SettingsWindow(CoreModel* model, const QString& initialTab = QStringLiteral("appearance"),
                            QWidget* parent = nullptr);
    ~SettingsWindow() override;

    // The tag of the visible tab.
    QString selectedTab() const;
    void setSelectedTab(const QString& tag);

    // Whether the system's high-contrast setting is on (no platform API reports it yet; the
    // application and tests set it). Recomputes the palette at once.
    bool increasedContrast() const { return increasedContrast_; }
    void setIncreasedContrast(bool on);

    // The colours the window paints with, from the model's record, the look and the contrast.
    NativePalette currentPalette() const;

    // The document shown in the sheet, if one is open.
    std::optional<ReleaseDocument> document() const { return document_; }
    ReleaseDocumentSheet* documentSheet() const { return sheet_; }
    // Opens the sheet for `document` (what each document button does).
    void showDocument(ReleaseDocument document);

    // "Version X (N)", with "development" and "0" for whichever part is missing.
    static QString versionLine(const std::optional<QString>& shortVersion,
                               const std::optional<QString>& buildNumber);

    // Options of the two layout pickers, in order: (text, value).
    static const std::array<std::pair<const char*, double>, 3>& textSizeOptions();
    static const std::array<std::pair<const char*, double>, 3>& gapOptions();

    // How an alert of the window (the confirmation of "Forget past scans", a failure) is put on
    // screen; by default window-modal without blocking. Tests substitute one that leaves it
    // hidden and press its buttons themselves.
    using ShowAlert = std::function<void(QMessageBox&)>;
    void setShowAlert(ShowAlert show) { showAlert_ = std::move(show); }
    // The alert shown, if any.
    QMessageBox* alert() const { return alert_; }

    // Addresses behind the two About links.
    static QString supportPageUrl();
    static QString supportMailUrl();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildAppearanceTab();
    QWidget* buildLayoutTab();
    QWidget* buildAboutTab();
    QWidget* buildHistoryGroup(QWidget* page);
    // "Forget past scans": asks first, then forgets through the model's history.
    void confirmForgetHistory();
    void showForgetFailure(const QString& message);
    void presentAlert(QMessageBox* box);
    // Copies the model's state into every control without writing anything back.
    void refresh();
    // Assigns a changed copy of the record to the model (one save).
    template <typename Change>
    void changeVisuals(Change change);

    QPointer<CoreModel> model_;
    bool increasedContrast_ = false;
    std::optional<ReleaseDocument> document_;
    QPointer<ReleaseDocumentSheet> sheet_;

    QTabWidget* tabs_ = nullptr;
    ChromeAnchor* anchor_ = nullptr;
    QComboBox* themeBox_ = nullptr;
    QLabel* themeDescription_ = nullptr;
    SegmentedControl* appearancePicker_ = nullptr;
    QComboBox* coloursBox_ = nullptr;
    QComboBox* tileColouringBox_ = nullptr;
    QCheckBox* tintedBox_ = nullptr;
    QCheckBox* highContrastBox_ = nullptr;
    QComboBox* borderBox_ = nullptr;
    QComboBox* boundaryBox_ = nullptr;
    QSlider* intensitySlider_ = nullptr;
    QLabel* intensityLabel_ = nullptr;
    QComboBox* densityBox_ = nullptr;
    QComboBox* textSizeBox_ = nullptr;
    QComboBox* gapBox_ = nullptr;
    QPushButton* forgetButton_ = nullptr;
    QCheckBox* rememberScansBox_ = nullptr;
    QLabel* historyUsage_ = nullptr;
    QPushButton* forgetHistoryButton_ = nullptr;
    ShowAlert showAlert_;
    QPointer<QMessageBox> alert_;
};

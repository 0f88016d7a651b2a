/*
 * Builds a fixed-size window with Appearance, Layout and About tabs that edits the model's
 * settings. Every control writes straight to the model, through changeVisuals for the visual
 * record or through the model's own setters. Each model or history signal that matters calls
 * refresh, which rewrites every control from the model under signal blockers so nothing writes
 * back. It also repaints link and secondary texts for the current palette. The window keeps at
 * most one alert (alert_) and one release-document sheet (sheet_) open, replacing the older one
 * when a new one opens. The constructor builds all tabs before selecting one, aligning labels or
 * connecting signals, and refresh relies on every control pointer being set.
 */
#include "Settings/settingswindow.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "Appearance/nativepalette.h"
#include "Appearance/segmentedcontrol.h"
#include "Appearance/typescale.h"
#include "CoreModel/coremodel.h"
#include "FolderAccess/historyfolder.h"
#include "FolderAccess/localpath.h"
#include "ReleaseDocuments/releasedocumentsheet.h"
#include "WindowChrome/chromeanchor.h"
#include "WindowChrome/vellmark.h"

#ifndef PLOTMERE_VERSION
// An empty version falls through versionLine to "development".
#define PLOTMERE_VERSION ""
#endif
#ifndef PLOTMERE_BUILD_NUMBER
// An empty build number falls through versionLine to "0". With both empty, the About tab reads
// "Version development (0)".
#define PLOTMERE_BUILD_NUMBER ""
#endif

namespace {

// The outer margin on each side of the tab widget.
constexpr int kPadding = 12;

enum class TextStyle { body, callout, caption };

// Callout is 12 points and caption is 10. Body, and any value not listed, falls to
// TypeScale::bodyPoints.
double designPoints(TextStyle style) {
    switch (style) {
        case TextStyle::callout:
            return 12;
        case TextStyle::caption:
            return 10;
        case TextStyle::body:
            break;
    }
    return TypeScale::bodyPoints;
}

// Every note wraps its text and takes its font from the type scale. The label is parented to
// `parent`, so the Qt object tree owns it.
QLabel* note(const QString& text, TextStyle style, bool secondary, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    TypeScale::setFont(*label, designPoints(style));
    if (secondary) {
        // The secondary text style: the window text, softened. Recomputed on palette changes
        // by the window, so it follows the look.
        label->setProperty("plotmereSecondary", true);
    }
    return label;
}

// Marks a label as a link and stores its URL. refresh finds the links by this property and
// rebuilds their HTML in the current link colour.
constexpr const char* linkUrlProperty = "plotmereLinkUrl";

// Rich text takes a link's colour from the application palette when the text is parsed, which
// may be another look's; the colour is written out so the link is drawn in the one given.
QString linkHtml(const QString& url, const QString& text, const QColor& colour) {
    // The URL and text are HTML-escaped, and the colour is written as its #rrggbb name. So "A & B"
    // shows as "A &amp; B" in the markup and reads literally on screen.
    return QStringLiteral("<a href=\"") + url.toHtmlEscaped() + QStringLiteral("\" style=\"color:") +
           colour.name() + QStringLiteral("\">") + text.toHtmlEscaped() + QStringLiteral("</a>");
}

// An empty header gives an untitled box, used for the restore, brand, edition and document groups.
QGroupBox* group(const QString& header, QWidget* parent) {
    auto* box = new QGroupBox(header, parent);
    return box;
}

// Every form of the window shares one label column, so the pickers of one group line up with
// those of the next instead of starting where each group's longest label ends.
void alignFormLabels(QWidget& window) {
    // Labels are gathered from every form layout in the window, not per form, so one widest label
    // sets the column for all of them.
    QList<QWidget*> labels;
    int widest = 0;
    for (QFormLayout* form : window.findChildren<QFormLayout*>()) {
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole);
            if (item != nullptr && item->widget() != nullptr) {
                labels.append(item->widget());
                item->widget()->setMinimumWidth(0);
                // Measured from the size hint after the minimum is cleared, so the column follows
                // the label texts in their current font.
                widest = std::max(widest, item->widget()->sizeHint().width());
            }
        }
    }
    // This runs again on each font change, so the shared column widens or narrows with the text.
    for (QWidget* label : labels) {
        label->setMinimumWidth(widest);
    }
}

// The page is resizable inside the area, so its width always matches the viewport. Horizontal
// scrolling is off, leaving only vertical scrolling when a tab is taller than the fixed window.
QWidget* scrollingPage(QWidget* content) {
    auto* area = new QScrollArea;
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The window colour shows behind the groups.
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return area;
}

// The case at `index` of a picker that lists every case of E, in order; the nearest case for an
// index out of range.
template <typename E>
E caseAt(int index) {
    // Pickers list allCases<E>() in order, so an index maps straight back to its case.
    const auto& cases = allCases<E>();
    // The clamp keeps a stray index in range. An index of -1 (no selection) gives the first case,
    // and an index past the end gives the last.
    return cases[std::size_t(std::clamp(index, 0, int(cases.size()) - 1))];
}

// A picker listing every case of E by its label; `chosen` gets the case the user picks.
template <typename E, typename Chosen>
QComboBox* casePicker(const char* objectName, QWidget* parent, Chosen chosen) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(objectName));
    // Items are added in allCases order, which is what caseAt and indexOf assume.
    for (E value : allCases<E>()) {
        box->addItem(label(value));
    }
    // QComboBox::activated fires only on a user's choice, never on setCurrentIndex, so the updates
    // made by refresh do not reach `chosen`.
    QObject::connect(box, &QComboBox::activated, box, [chosen](int index) { chosen(caseAt<E>(index)); });
    return box;
}

// A picker listing the texts of `options`; `chosen` gets the value of the option the user picks.
template <typename Chosen>
QComboBox* optionPicker(const char* objectName, QWidget* parent,
                        const std::array<std::pair<const char*, double>, 3>& options, Chosen chosen) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(objectName));
    for (const auto& [text, value] : options) {
        // Each item also keeps its numeric value as item data.
        box->addItem(QLatin1String(text), value);
    }
    // The options are captured by reference. This stays valid because the callers here pass the
    // function-local static arrays of textSizeOptions and gapOptions. The range check drops an
    // index of -1.
    QObject::connect(box, &QComboBox::activated, box, [&options, chosen](int index) {
        if (index >= 0 && std::size_t(index) < options.size()) {
            chosen(options[std::size_t(index)].second);
        }
    });
    return box;
}

template <typename E>
int indexOf(E value) {
    const auto& cases = allCases<E>();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i] == value) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Values are compared exactly. A model text size of 16, for example, matches none of 14, 17 and
// 22, so the picker shows no selection.
int optionIndex(const std::array<std::pair<const char*, double>, 3>& options, double value) {
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (options[i].second == value) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A plain widget is exposed as an unnamed filler; assistive tools list this one as the window it
// is, named by its title.
QAccessibleInterface* settingsWindowFactory(const QString& className, QObject* object) {
    // Anything other than this window gets nullptr, which leaves it to the other factories and
    // Qt's default interfaces.
    if (className == QLatin1String("SettingsWindow") && object != nullptr && object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    }
    return nullptr;
}

}  // namespace

SettingsWindow::SettingsWindow(CoreModel* model, const QString& initialTab, QWidget* parent)
    : QWidget(parent, Qt::Window), model_(model), showAlert_([](QMessageBox& box) { box.open(); }) {
    // The static initializer runs once per process, so the factory is installed once however many
    // settings windows are made.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(settingsWindowFactory);
        return true;
    }();
    (void)accessibleInstalled;
    setWindowTitle(QStringLiteral("Settings"));
    setAccessibleName(QStringLiteral("Settings"));
    // The window cannot be resized; the tabs scroll inside this fixed size.
    setFixedSize(width, height);
    // Escape closes the window wherever the focus is in it; a control keeps its own Escape (an
    // open picker's list is a window of its own), and so do the alerts and sheets it opens.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
    // WindowShortcut fires while the focus is anywhere in this window, but not in the separate
    // windows of popups and alerts.
    escape->setContext(Qt::WindowShortcut);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    tabs_ = new QTabWidget(this);
    tabs_->setDocumentMode(true);
    // Falls back to the style's standard icon when the icon theme has no icon of that name.
    const auto themed = [](const char* name, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QLatin1String(name), QApplication::style()->standardIcon(fallback));
    };
    // The tabs must be added in the order Appearance, Layout, About, because selectedTab and
    // setSelectedTab map indices 0, 1 and 2 to those tags.
    tabs_->addTab(buildAppearanceTab(), themed("preferences-desktop-color", QStyle::SP_DesktopIcon),
                  QStringLiteral("Appearance"));
    tabs_->addTab(buildLayoutTab(), themed("view-grid", QStyle::SP_FileDialogDetailedView),
                  QStringLiteral("Layout"));
    tabs_->addTab(buildAboutTab(), themed("help-about", QStyle::SP_MessageBoxInformation),
                  QStringLiteral("About"));
    outer->addWidget(tabs_);
    // Any tag other than "layout" or "about", including an empty one, selects Appearance.
    setSelectedTab(initialTab);

    // The anchor is created after the tabs, and refresh skips it while it is null.
    anchor_ = new ChromeAnchor(this);
    // Runs after all three tabs exist, so every form in the window shares the label column.
    alignFormLabels(*this);

    // With no model the window still builds. Controls show defaults, and the change handlers drop
    // what the user picks.
    if (model_ != nullptr) {
        // Each of these signals triggers a full refresh rather than an update of one control.
        for (auto signal : {&CoreModel::visualsChanged, &CoreModel::textSizeChanged, &CoreModel::gapChanged,
                            &CoreModel::tileColouringChanged, &CoreModel::rememberedFolderChanged,
                            &CoreModel::busyChanged}) {
            connect(model_, signal, this, &SettingsWindow::refresh);
        }
        HistoryFlow* history = &model_->history();
        for (auto signal : {&HistoryFlow::rememberingChanged, &HistoryFlow::savingChanged,
                            &HistoryFlow::usageChanged, &HistoryFlow::forgettingChanged}) {
            connect(history, signal, this, &SettingsWindow::refresh);
        }
        // A failed forget arrives as a signal and is shown as an alert, not as a refresh.
        connect(history, &HistoryFlow::forgetFailed, this, &SettingsWindow::showForgetFailure);
    }
    // Fills every control from the model once all controls exist.
    refresh();
}

SettingsWindow::~SettingsWindow() = default;

QString SettingsWindow::selectedTab() const {
    // Indices follow the order of the addTab calls in the constructor. Any other index reads as
    // "appearance".
    switch (tabs_->currentIndex()) {
        case 1:
            return QStringLiteral("layout");
        case 2:
            return QStringLiteral("about");
        default:
            return QStringLiteral("appearance");
    }
}

void SettingsWindow::setSelectedTab(const QString& tag) {
    if (tag == QLatin1String("layout")) {
        tabs_->setCurrentIndex(1);
    } else if (tag == QLatin1String("about")) {
        tabs_->setCurrentIndex(2);
    } else {
        tabs_->setCurrentIndex(0);
    }
}

// Refreshes only on an actual change, so repeated calls with the same value cost nothing.
void SettingsWindow::setIncreasedContrast(bool on) {
    if (increasedContrast_ != on) {
        increasedContrast_ = on;
        refresh();
    }
}

NativePalette SettingsWindow::currentPalette() const {
    // Without a model the palette is made from a default-constructed NativeVisuals.
    const NativeVisuals visuals = model_ != nullptr ? model_->visuals() : NativeVisuals{};
    const bool dark = looksDarkNow(visuals.appearance);
    return NativePalette::make(visuals, dark, increasedContrast_);
}

QString SettingsWindow::versionLine(const std::optional<QString>& shortVersion,
                                    const std::optional<QString>& buildNumber) {
    // A missing or empty short version becomes "development", and a missing or empty build becomes
    // "0". So ("1.2", nullopt) gives "Version 1.2 (0)".
    const QString version =
        shortVersion && !shortVersion->isEmpty() ? *shortVersion : QStringLiteral("development");
    const QString build = buildNumber && !buildNumber->isEmpty() ? *buildNumber : QStringLiteral("0");
    return QStringLiteral("Version ") + version + QStringLiteral(" (") + build + QStringLiteral(")");
}

const std::array<std::pair<const char*, double>, 3>& SettingsWindow::textSizeOptions() {
    // The points are matched exactly by optionIndex when refresh selects the current option.
    static const std::array<std::pair<const char*, double>, 3> options{
        {{"Compact", 14}, {"Comfortable", 17}, {"Large", 22}}};
    return options;
}

const std::array<std::pair<const char*, double>, 3>& SettingsWindow::gapOptions() {
    static const std::array<std::pair<const char*, double>, 3> options{
        {{"1 point", 1}, {"2 points", 2}, {"3 points", 3}}};
    return options;
}

QString SettingsWindow::supportPageUrl() {
    return QStringLiteral("https://brindlework.example/plotmere");
}

QString SettingsWindow::supportMailUrl() {
    return QStringLiteral("mailto:support@brindlework.example?subject=Plotmere");
}

template <typename Change>
void SettingsWindow::changeVisuals(Change change) {
    if (model_ == nullptr) {
        return;
    }
    NativeVisuals visuals = model_->visuals();
    change(visuals);
    if (!(visuals == model_->visuals())) {
        model_->setVisuals(visuals);
    }
}

QWidget* SettingsWindow::buildAppearanceTab() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);

    auto* themeGroup = group(QStringLiteral("Theme"), page);
    auto* themeForm = new QFormLayout(themeGroup);
    // Picking "Custom adjustments" changes nothing. Every other theme is applied to the whole
    // record.
    themeBox_ = casePicker<NativeTheme>("themePicker", themeGroup, [this](NativeTheme theme) {
        if (theme != NativeTheme::custom) {
            changeVisuals([theme](NativeVisuals& v) { v.apply(theme); });
        }
        refresh();  // shows the record's theme again if the choice changed nothing
    });
    // "Custom adjustments" is shown when the record matches no theme but cannot be picked.
    if (auto* items = qobject_cast<QStandardItemModel*>(themeBox_->model())) {
        // Found with indexOf, which holds only while the picker lists allCases<NativeTheme>() in
        // order.
        QStandardItem* custom = items->item(indexOf(NativeTheme::custom));
        custom->setFlags(custom->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    }
    themeForm->addRow(QStringLiteral("Theme"), themeBox_);
    themeDescription_ = note({}, TextStyle::callout, true, themeGroup);
    themeDescription_->setObjectName(QStringLiteral("themeDescription"));
    themeForm->addRow(themeDescription_);

    QStringList looks;
    for (NativeAppearance appearance : allCases<NativeAppearance>()) {
        looks << label(appearance);
    }
    appearancePicker_ = new SegmentedControl(looks, 13, themeGroup);
    appearancePicker_->setObjectName(QStringLiteral("appearancePicker"));
    appearancePicker_->setAccessibleName(QStringLiteral("Appearance"));
    // chosenByUser carries a segment index, read back through the allCases order of the labels
    // above.
    connect(appearancePicker_, &SegmentedControl::chosenByUser, this, [this](int index) {
        const NativeAppearance appearance = caseAt<NativeAppearance>(index);
        changeVisuals([appearance](NativeVisuals& v) { v.appearance = appearance; });
    });
    themeForm->addRow(QStringLiteral("Appearance"), appearancePicker_);

    coloursBox_ = casePicker<NativeColours>("coloursPicker", themeGroup, [this](NativeColours colours) {
        changeVisuals([colours](NativeVisuals& v) { v.colours = colours; });
    });
    themeForm->addRow(QStringLiteral("Colours"), coloursBox_);

    tileColouringBox_ = new QComboBox(themeGroup);
    tileColouringBox_->setObjectName(QStringLiteral("tileColouringPicker"));
    tileColouringBox_->setAccessibleName(QStringLiteral("Colour tiles"));
    tileColouringBox_->addItems({QStringLiteral("By depth"), QStringLiteral("By file type")});
    // currentIndexChanged also fires on programmatic changes. The QSignalBlocker in refresh is
    // what stops its updates from writing back. Index 1 means by file type; anything else means by
    // depth.
    connect(tileColouringBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (model_ != nullptr) {
            model_->setTileColouring(index == 1 ? TileColouring::kind : TileColouring::depth);
        }
    });
    themeForm->addRow(QStringLiteral("Colour tiles"), tileColouringBox_);

    tintedBox_ = new QCheckBox(QStringLiteral("Palette-tinted background"), themeGroup);
    tintedBox_->setObjectName(QStringLiteral("tintedBackgroundToggle"));
    // toggled also fires when refresh checks the box, so it too relies on the blocker in refresh.
    connect(tintedBox_, &QCheckBox::toggled, this,
            [this](bool on) { changeVisuals([on](NativeVisuals& v) { v.tintedBackground = on; }); });
    themeForm->addRow(tintedBox_);
    column->addWidget(themeGroup);

    auto* definitionGroup = group(QStringLiteral("Definition"), page);
    auto* definitionForm = new QFormLayout(definitionGroup);
    highContrastBox_ = new QCheckBox(QStringLiteral("High contrast text"), definitionGroup);
    highContrastBox_->setObjectName(QStringLiteral("highContrastToggle"));
    connect(highContrastBox_, &QCheckBox::toggled, this,
            [this](bool on) { changeVisuals([on](NativeVisuals& v) { v.highContrast = on; }); });
    definitionForm->addRow(highContrastBox_);

    borderBox_ = casePicker<NativeBorder>("outlinePicker", definitionGroup, [this](NativeBorder border) {
        changeVisuals([border](NativeVisuals& v) { v.border = border; });
    });
    definitionForm->addRow(QStringLiteral("Outline thickness"), borderBox_);

    boundaryBox_ =
        casePicker<NativeBoundary>("boundaryPicker", definitionGroup, [this](NativeBoundary boundary) {
            changeVisuals([boundary](NativeVisuals& v) { v.boundary = boundary; });
        });
    definitionForm->addRow(QStringLiteral("Boundary contrast"), boundaryBox_);

    auto* intensityRow = new QHBoxLayout;
    intensitySlider_ = new QSlider(Qt::Horizontal, definitionGroup);
    intensitySlider_->setObjectName(QStringLiteral("intensitySlider"));
    intensitySlider_->setAccessibleName(QStringLiteral("Colour intensity"));
    // The slider steps in whole percent between the record's limits, truncated to integers.
    intensitySlider_->setRange(int(NativeVisuals::minimumIntensity), int(NativeVisuals::maximumIntensity));
    intensitySlider_->setSingleStep(1);
    intensitySlider_->setPageStep(10);
    // valueChanged fires at every step while dragging, and each step writes the record through
    // changeVisuals.
    connect(intensitySlider_, &QSlider::valueChanged, this,
            [this](int value) { changeVisuals([value](NativeVisuals& v) { v.intensity = value; }); });
    intensityRow->addWidget(intensitySlider_, 1);
    intensityLabel_ = new QLabel(definitionGroup);
    intensityLabel_->setObjectName(QStringLiteral("intensityLabel"));
    // A fixed width keeps the slider from shifting as the text changes between widths such as "5%"
    // and "100%".
    intensityLabel_->setFixedWidth(40);
    intensityLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    intensityRow->addWidget(intensityLabel_);
    definitionForm->addRow(QStringLiteral("Colour intensity"), intensityRow);
    definitionForm->addRow(
        note(QStringLiteral("The system's high-contrast setting strengthens text and boundaries. "
                            "Text stays readable when colours are softened."),
             TextStyle::caption, true, definitionGroup));
    column->addWidget(definitionGroup);

    auto* restoreGroup = group({}, page);
    auto* restoreColumn = new QVBoxLayout(restoreGroup);
    auto* restore = new QPushButton(QStringLiteral("Restore defaults"), restoreGroup);
    restore->setObjectName(QStringLiteral("restoreDefaultsButton"));
    // Keeps the button from becoming the default button when it takes the focus.
    restore->setAutoDefault(false);
    connect(restore, &QPushButton::clicked, this, [this] {
        if (model_ != nullptr) {
            model_->restoreAppearance();
        }
    });
    restoreColumn->addWidget(restore, 0, Qt::AlignLeft);
    restoreColumn->addWidget(note(QStringLiteral("Changes apply immediately and save automatically."),
                                  TextStyle::caption, true, restoreGroup));
    column->addWidget(restoreGroup);
    column->addStretch(1);
    return scrollingPage(page);
}

QWidget* SettingsWindow::buildLayoutTab() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);

    auto* windowGroup = group(QStringLiteral("Window"), page);
    auto* windowForm = new QFormLayout(windowGroup);
    densityBox_ = casePicker<NativeDensity>("folderBarPicker", windowGroup, [this](NativeDensity density) {
        changeVisuals([density](NativeVisuals& v) { v.density = density; });
    });
    windowForm->addRow(QStringLiteral("Folder bar"), densityBox_);
    windowForm->addRow(
        note(QStringLiteral("A unified native title bar, with folder controls together and more room "
                            "for the map."),
             TextStyle::callout, true, windowGroup));
    column->addWidget(windowGroup);

    auto* mapGroup = group(QStringLiteral("Storage map"), page);
    auto* mapForm = new QFormLayout(mapGroup);
    // The model is written only when the picked size differs from its current one.
    textSizeBox_ = optionPicker("textSizePicker", mapGroup, textSizeOptions(), [this](double value) {
        if (model_ != nullptr && model_->textSize() != value) {
            model_->setTextSize(value);
        }
    });
    mapForm->addRow(QStringLiteral("Text size"), textSizeBox_);
    // Likewise, the gap is written only on an actual change.
    gapBox_ = optionPicker("gapPicker", mapGroup, gapOptions(), [this](double value) {
        if (model_ != nullptr && model_->gap() != value) {
            model_->setGap(value);
        }
    });
    mapForm->addRow(QStringLiteral("Space between items"), gapBox_);
    mapForm->addRow(note(QStringLiteral("Spacing changes visible gaps without changing the size partition."),
                         TextStyle::callout, true, mapGroup));
    column->addWidget(mapGroup);
    column->addStretch(1);
    return scrollingPage(page);
}

QWidget* SettingsWindow::buildAboutTab() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);

    auto* brandGroup = group({}, page);
    auto* brandColumn = new QVBoxLayout(brandGroup);
    auto* brandRow = new QHBoxLayout;
    brandRow->setSpacing(12);
    brandRow->addWidget(new VellMark(42, brandGroup), 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = new QLabel(QStringLiteral("Plotmere"), brandGroup);
    // The product name is set at 17 points, larger than the body text.
    TypeScale::setFont(*name, 17);
    names->addWidget(name);
    names->addWidget(
        note(QStringLiteral("by Brindlework \u00B7 native preview"), TextStyle::body, true, brandGroup));
    // The line is built from the compile-time version macros, which are empty strings unless the
    // build defines them.
    auto* version = note(versionLine(QStringLiteral(PLOTMERE_VERSION), QStringLiteral(PLOTMERE_BUILD_NUMBER)),
                         TextStyle::caption, true, brandGroup);
    version->setObjectName(QStringLiteral("versionLabel"));
    names->addWidget(version);
    brandRow->addLayout(names, 1);
    brandColumn->addLayout(brandRow);
    brandColumn->addWidget(
        note(QStringLiteral("A clear picture of what takes up space."), TextStyle::body, false, brandGroup));
    column->addWidget(brandGroup);

    auto* editionGroup = group({}, page);
    auto* editionColumn = new QVBoxLayout(editionGroup);
    editionColumn->addWidget(
        note(QStringLiteral("This desktop edition includes the folder map and uses the same scanner "
                            "and layout as every other edition."),
             TextStyle::body, false, editionGroup));
    editionColumn->addWidget(
        note(QStringLiteral("Choosing a folder grants access where the system permits it. "
                            "Protected locations can still require permission."),
             TextStyle::body, true, editionGroup));
    column->addWidget(editionGroup);

    auto* accessGroup = group(QStringLiteral("Folder access"), page);
    auto* accessColumn = new QVBoxLayout(accessGroup);
    accessColumn->addWidget(
        note(QStringLiteral("The last folder chosen with Browse is remembered on this computer. "
                            "Scans start only when you press Scan."),
             TextStyle::callout, false, accessGroup));
    forgetButton_ = new QPushButton(QStringLiteral("Forget remembered folder"), accessGroup);
    forgetButton_->setObjectName(QStringLiteral("forgetFolderButton"));
    forgetButton_->setAutoDefault(false);
    connect(forgetButton_, &QPushButton::clicked, this, [this] {
        if (model_ != nullptr) {
            model_->forgetFolder();
        }
    });
    accessColumn->addWidget(forgetButton_, 0, Qt::AlignLeft);
    accessColumn->addWidget(
        note(QStringLiteral("Forgetting removes the saved bookmark. File permissions are managed "
                            "by the system."),
             TextStyle::caption, true, accessGroup));
    column->addWidget(accessGroup);
    column->addWidget(buildHistoryGroup(page));

    auto* documentsGroup = group({}, page);
    auto* documentsColumn = new QVBoxLayout(documentsGroup);
    auto* documentRow = new QHBoxLayout;
    // One button per release document, each named "document-<id>" and opening that document's
    // sheet.
    for (ReleaseDocument document : allReleaseDocuments) {
        auto* button = new QPushButton(title(document), documentsGroup);
        button->setObjectName(QStringLiteral("document-") + id(document));
        button->setAutoDefault(false);
        // The document is captured by value, so each button keeps its own.
        connect(button, &QPushButton::clicked, this, [this, document] { showDocument(document); });
        documentRow->addWidget(button);
    }
    documentRow->addStretch(1);
    documentsColumn->addLayout(documentRow);
    // Each link label stores its URL in linkUrlProperty and its plain text as its accessible name.
    // refresh rebuilds the HTML from these two, so changing the accessible name also changes the
    // shown link text.
    const auto link = [documentsGroup](const QString& url, const QString& text, const char* objectName) {
        auto* label = new QLabel(documentsGroup);
        label->setProperty(linkUrlProperty, url);
        // This first colour comes from the label's palette at creation; refresh rewrites it
        // whenever the look changes.
        label->setText(linkHtml(url, text, label->palette().color(QPalette::Link)));
        label->setTextFormat(Qt::RichText);
        label->setTextInteractionFlags(Qt::TextBrowserInteraction);
        // Clicking opens the URL with the desktop's handler instead of emitting linkActivated for
        // the window to handle.
        label->setOpenExternalLinks(true);
        label->setAccessibleName(text);
        label->setObjectName(QLatin1String(objectName));
        return label;
    };
    documentsColumn->addWidget(
        link(supportPageUrl(), QStringLiteral("Support the work at Brindlework"), "supportLink"));
    documentsColumn->addWidget(link(supportMailUrl(), QStringLiteral("Contact support"), "contactLink"));
    documentsColumn->addWidget(
        note(QStringLiteral("All features stay free."), TextStyle::callout, true, documentsGroup));
    column->addWidget(documentsGroup);
    column->addStretch(1);
    return scrollingPage(page);
}

QWidget* SettingsWindow::buildHistoryGroup(QWidget* page) {
    auto* historyGroup = group(QStringLiteral("History"), page);
    auto* historyColumn = new QVBoxLayout(historyGroup);
    rememberScansBox_ = new QCheckBox(QStringLiteral("Remember past scans"), historyGroup);
    rememberScansBox_->setObjectName(QStringLiteral("rememberScansToggle"));
    connect(rememberScansBox_, &QCheckBox::toggled, this, [this](bool on) {
        if (model_ != nullptr) {
            model_->history().setRemembering(on);
        }
    });
    historyColumn->addWidget(rememberScansBox_);

    // Where they are kept, as the user's own path reads ("~/.local/share/plotmere/history").
    const std::shared_ptr<HistoryStore> store = model_ != nullptr ? model_->history().store() : nullptr;
    QString folder = LocalPath::display(store != nullptr ? store->folder() : HistoryFolder::path());
    const QString home = QDir::homePath();
    // The home path is replaced by "~" only when a separator follows it. For example, with home
    // "/home/user", "/home/user/.local/share/x" becomes "~/.local/share/x", but "/home/user2/x"
    // stays as it is. A home of "/" is never shortened.
    if (home.size() > 1 && folder.startsWith(home + QLatin1Char('/'))) {
        folder = QLatin1Char('~') + folder.mid(home.size());
    }
    auto* kept =
        note(QStringLiteral("A compressed record of each scan (the names, sizes and structure of "
                            "everything in the folder) is kept in ") +
                 folder +
                 QStringLiteral(": the last 10 scans of each folder, at most 1 GiB. Forget them here "
                                "or delete the folder; turning this off keeps them until then."),
             TextStyle::callout, false, historyGroup);
    kept->setObjectName(QStringLiteral("historyKeptNote"));
    historyColumn->addWidget(kept);

    auto* usageRow = new QHBoxLayout;
    forgetHistoryButton_ = new QPushButton(QStringLiteral("Forget past scans"), historyGroup);
    forgetHistoryButton_->setObjectName(QStringLiteral("forgetHistoryButton"));
    forgetHistoryButton_->setAutoDefault(false);
    // The button opens a confirmation first; the history is forgotten only from there.
    connect(forgetHistoryButton_, &QPushButton::clicked, this, &SettingsWindow::confirmForgetHistory);
    usageRow->addWidget(forgetHistoryButton_);
    // Left empty here; refresh fills it with the history's usage text.
    historyUsage_ = note({}, TextStyle::callout, true, historyGroup);
    historyUsage_->setObjectName(QStringLiteral("historyUsageLabel"));
    usageRow->addWidget(historyUsage_, 1);
    historyColumn->addLayout(usageRow);
    return historyGroup;
}

void SettingsWindow::confirmForgetHistory() {
    // No alert is shown when there is no model or nothing can be forgotten.
    if (model_ == nullptr || !model_->history().canForget()) {
        return;
    }
    // Parented to this window and deleted once it finishes, which presentAlert arranges.
    auto* box = new QMessageBox(this);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Forget past scans?"));
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("Forget past scans?"));
    box->setInformativeText(
        QStringLiteral("Plotmere removes the remembered scans of every folder. Your files are not touched, "
                       "and a new scan is remembered again while the setting is on."));
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* forget = box->addButton(QStringLiteral("Forget past scans"), QMessageBox::DestructiveRole);
    // Escape and Return both choose the safe answer.
    box->setEscapeButton(cancel);
    box->setDefaultButton(cancel);
    // Only the destructive button forgets. Cancel, Escape and Return do nothing beyond closing the
    // box.
    connect(box, &QMessageBox::buttonClicked, this, [this, forget](QAbstractButton* clicked) {
        if (clicked == forget && model_ != nullptr) {
            model_->history().forget();
        }
    });
    presentAlert(box);
}

void SettingsWindow::showForgetFailure(const QString& message) {
    auto* box = new QMessageBox(this);
    box->setIcon(QMessageBox::Critical);
    box->setWindowTitle(QStringLiteral("Couldn’t forget past scans"));
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("Couldn’t forget past scans"));
    // Names of records are shown literally, never read as markup.
    QString literal = message.toHtmlEscaped();
    // Line breaks become <br> only after escaping, so the break tags are the only markup left. For
    // example, "a<b>\nc" becomes "a&lt;b&gt;<br>c".
    literal.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    box->setInformativeText(QLatin1String("<p>") + literal + QLatin1String("</p>"));
    QPushButton* ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box->setEscapeButton(ok);
    box->setDefaultButton(ok);
    presentAlert(box);
}

void SettingsWindow::presentAlert(QMessageBox* box) {
    // A newer alert replaces one still open, so the window never stacks alerts.
    if (alert_ != nullptr) {
        alert_->close();
        alert_->deleteLater();
    }
    // Window-modal blocks input to this settings window only, not to the rest of the application.
    box->setWindowModality(Qt::WindowModal);
    // Deleted on finish whichever button ends it, so a replaced or answered box does not linger.
    connect(box, &QMessageBox::finished, box, &QObject::deleteLater);
    alert_ = box;
    // Shown through showAlert_, which opens it without blocking by default.
    showAlert_(*box);
}

void SettingsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The space used is read afresh each time the window opens, off the interface thread.
    if (model_ != nullptr) {
        // The results come back through usageChanged, which is connected to refresh.
        model_->history().refreshUsage();
    }
}

void SettingsWindow::showDocument(ReleaseDocument document) {
    // Only one document sheet is open at a time; the old one is closed before the new one is made.
    if (sheet_ != nullptr) {
        sheet_->close();
    }
    document_ = document;
    auto* sheet = new ReleaseDocumentSheet(document, this);
    // A sheet frees itself when closed, so sheet_ is not the owner.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // document_ is cleared only if the finishing sheet is still the current one. An older sheet
    // that finishes late therefore cannot clear the document of a newer sheet.
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (sheet_ == sheet) {
            document_.reset();
        }
    });
    sheet_ = sheet;
    sheet->open();
}

void SettingsWindow::refresh() {
    const NativeVisuals visuals = model_ != nullptr ? model_->visuals() : NativeVisuals{};
    // The theme is derived from the record, and it is "custom" when the record matches no theme.
    const NativeTheme theme = visuals.theme();

    // Programmatic updates must not write back into the model.
    const QSignalBlocker blockers[] = {QSignalBlocker(themeBox_),        QSignalBlocker(appearancePicker_),
                                       QSignalBlocker(coloursBox_),      QSignalBlocker(tintedBox_),
                                       QSignalBlocker(highContrastBox_), QSignalBlocker(borderBox_),
                                       QSignalBlocker(boundaryBox_),     QSignalBlocker(intensitySlider_),
                                       QSignalBlocker(densityBox_),      QSignalBlocker(textSizeBox_),
                                       QSignalBlocker(gapBox_),          QSignalBlocker(tileColouringBox_),
                                       QSignalBlocker(rememberScansBox_)};
    // The disabled custom item can still be shown this way, even though the user cannot pick it.
    themeBox_->setCurrentIndex(indexOf(theme));
    themeDescription_->setText(description(theme));
    appearancePicker_->setChosen(indexOf(visuals.appearance));
    appearancePicker_->setColours(currentPalette());
    coloursBox_->setCurrentIndex(indexOf(visuals.colours));
    tileColouringBox_->setCurrentIndex(
        model_ != nullptr && model_->tileColouring() == TileColouring::kind ? 1 : 0);
    tintedBox_->setChecked(visuals.tintedBackground);
    highContrastBox_->setChecked(visuals.highContrast);
    borderBox_->setCurrentIndex(indexOf(visuals.border));
    boundaryBox_->setCurrentIndex(indexOf(visuals.boundary));
    // A non-finite intensity shows as 100; otherwise the value is clamped to the record's limits
    // and rounded. For example, NaN shows "100%", and 42.6 within the limits shows 43 and "43%".
    const double intensity = std::isfinite(visuals.intensity) ? visuals.intensity : 100.0;
    const int whole = static_cast<int>(
        std::lround(std::clamp(intensity, NativeVisuals::minimumIntensity, NativeVisuals::maximumIntensity)));
    intensitySlider_->setValue(whole);
    intensityLabel_->setText(QString::number(whole) + QLatin1Char('%'));
    densityBox_->setCurrentIndex(indexOf(visuals.density));
    // Without a model the pickers show 17 points (Comfortable) and a gap of 1 point.
    textSizeBox_->setCurrentIndex(
        optionIndex(textSizeOptions(), model_ != nullptr ? model_->textSize() : 17));
    gapBox_->setCurrentIndex(optionIndex(gapOptions(), model_ != nullptr ? model_->gap() : 1));
    // Forgetting the folder needs a remembered folder and a model that is not busy.
    forgetButton_->setEnabled(model_ != nullptr && model_->rememberedFolder() && !model_->busy());
    if (model_ != nullptr) {
        const HistoryFlow& history = model_->history();
        rememberScansBox_->setChecked(history.remembering());
        historyUsage_->setText(history.usageText());
        // Nothing to forget once the folder measured empty; a folder that could not be measured
        // may still be forgotten.
        const auto& usage = history.usage();
        // Counts as empty only when usage was measured successfully, with zero records and no
        // issues.
        const bool empty = usage && usage->hasValue() && (*usage)->records == 0 && (*usage)->issues.isEmpty();
        forgetHistoryButton_->setEnabled(history.canForget() && !empty);
    } else {
        rememberScansBox_->setChecked(false);
        forgetHistoryButton_->setEnabled(false);
    }

    if (anchor_ != nullptr) {
        // The anchor gets the same record and contrast flag as the controls, so it keeps in step
        // with them.
        anchor_->update(visuals, increasedContrast_);
    }
    // Links in their own palette's link colour, which is readable on this window.
    for (QLabel* label : findChildren<QLabel*>()) {
        const QString url = label->property(linkUrlProperty).toString();
        if (!url.isEmpty()) {
            const QString html =
                linkHtml(url, label->accessibleName(), label->palette().color(QPalette::Link));
            // setText is skipped when the markup is unchanged, so a refresh that changes nothing
            // does not re-lay out the links.
            if (label->text() != html) {
                label->setText(html);
            }
        }
    }
    // Secondary texts: the window text softened towards the window colour.
    const QPalette current = palette();
    // The colour comes from this window's current palette, so secondary text follows the look
    // through PaletteChange.
    QColor secondary = current.color(QPalette::WindowText);
    // An alpha of 0.68 lets the window colour show through the text.
    secondary.setAlphaF(0.68f);
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->property("plotmereSecondary").toBool()) {
            QPalette p = label->palette();
            // A label's palette is replaced only when its colour differs, avoiding needless
            // palette events and repaints.
            if (p.color(QPalette::WindowText) != secondary) {
                p.setColor(QPalette::WindowText, secondary);
                label->setPalette(p);
            }
        }
    }
}

void SettingsWindow::keyPressEvent(QKeyEvent* event) {
    // An Escape no control took (when the window is not the active one, as offscreen).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Accepting the event keeps it from travelling further to a parent.
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The tabs_ check skips palette changes that arrive before the constructor has made the
    // controls refresh writes to.
    if (event->type() == QEvent::PaletteChange && tabs_ != nullptr) {
        refresh();
    }
    // A font change reapplies the type scale and then realigns the label column for the new text
    // widths.
    if (event->type() == QEvent::FontChange) {
        TypeScale::refreshFonts(*this);
        alignFormLabels(*this);
    }
}

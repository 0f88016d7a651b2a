/*
 * Drives the settings window against a CoreModel that runs on a fake core session and a preference
 * file kept in a temporary tree. Each test finds controls by object name, uses them the way a user
 * would (activated pickers, clicks, slider values, key presses), then checks both the widgets and
 * the model's record. Some tests build a second model on the same store to prove a change was
 * written at once. The fixture's members are built in declaration order, which ties the tree,
 * store, fake session, model and window together, and the window is destroyed before the model.
 */
#include "Settings/settingswindow.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>
#include <QUrl>
#include <atomic>
#include <vector>

#include "Appearance/lookpalette.h"
#include "Appearance/segmentedcontrol.h"
#include "CoreModel/coremodel.h"
#include "CoreSession/fakecoresession.h"
#include "CoreSession/fakehistorystore.h"
#include "Preferences/preferencestore.h"
#include "ReleaseDocuments/documenttext.h"
#include "ReleaseDocuments/releasedocumentsheet.h"
#include "accessible_names.h"
#include "temp_tree.h"

namespace {

using plotmere::testing::TempTree;
using plotmere::testing::unnamedControls;

class SettingsWindowTest : public ::testing::Test {
protected:
    // The store opens prefs.ini inside the temporary tree, the model takes ownership of the fake
    // session, and the window is built on the model's raw pointer.
    SettingsWindowTest()
        : store(PreferenceStore::file(QString::fromStdString(tree.path("prefs.ini")))),
          model(std::make_unique<CoreModel>(std::move(fake), store)),
          window(model.get()) {}

    // Looks up a window child by object name and records a non-fatal failure naming it when none
    // is found. Callers that dereference the result at once still crash on null, which is why some
    // tests ASSERT on it first.
    template <typename T>
    T* control(const char* name) {
        T* found = window.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Picks an option the way the user does: the picker's activation.
    static void pick(QComboBox* box, int index) {
        // setCurrentIndex alone does not emit activated, which Qt emits only for user interaction,
        // so the signal is emitted by hand after the index is set.
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }
    // Reads the theme name the picker currently shows, "Clarity · Clear" on a fresh record.
    QString themeShown() { return control<QComboBox>("themePicker")->currentText(); }

    // Declaration order matters: tree exists before store opens a file in it, fake gets its value
    // before model moves it away, and session is bound to the fake before that move, so tests can
    // still script the session the model owns.
    TempTree tree;
    std::shared_ptr<PreferenceStore> store;
    std::unique_ptr<FakeCoreSession> fake = std::make_unique<FakeCoreSession>();
    FakeCoreSession& session = *fake;
    std::unique_ptr<CoreModel> model;
    // Declared last, so it is destroyed first, while the model it points to is still alive.
    SettingsWindow window;
};

TEST_F(SettingsWindowTest, FixedSizeAndThreeTabs) {
    EXPECT_EQ(window.size(), QSize(540, 650));
    // Equal minimum and maximum sizes mean the window cannot be resized away from 540 × 650.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    auto* tabs = window.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Appearance"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Layout"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("About"));
    // Without a tab argument the window opens on Appearance, while the constructor's second
    // argument takes a lowercase tab id such as "about".
    EXPECT_EQ(window.selectedTab(), QStringLiteral("appearance"));
    SettingsWindow about(model.get(), QStringLiteral("about"));
    EXPECT_EQ(about.selectedTab(), QStringLiteral("about"));
}

TEST_F(SettingsWindowTest, EveryControlHasAName) {
    for (int tab = 0; tab < 3; ++tab) {
        // Each tab is made current in turn, so the accessibility walk covers the controls of all
        // three tabs.
        window.findChild<QTabWidget*>()->setCurrentIndex(tab);
        const QStringList unnamed = unnamedControls(QAccessible::queryAccessibleInterface(&window));
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QLatin1Char('\n')).toStdString();
    }
}

// The appearance picker shows the record's look, with its chosen segment distinct in the dark
// look too, and the user's click sets the record.
TEST_F(SettingsWindowTest, AppearancePickerIsDistinctInTheDarkAndSetsTheLook) {
    auto* picker = control<SegmentedControl>("appearancePicker");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->accessibleName(), QStringLiteral("Appearance"));
    NativeVisuals visuals = model->visuals();
    // The look is changed through the model, not the picker, to show that the picker follows the
    // record: segment 2, labelled Dark, becomes the chosen one.
    visuals.appearance = NativeAppearance::dark;
    model->setVisuals(visuals);
    EXPECT_EQ(picker->chosen(), 2);
    EXPECT_EQ(picker->segment(2)->text(), QStringLiteral("Dark"));
    const SegmentColours colours = picker->colours();
    // The chosen segment uses the window palette's chosen colour, and its boundary must reach at
    // least 3:1 against the track so the choice stays visible in the dark look.
    EXPECT_EQ(colours.chosen, SegmentColours::make(window.currentPalette()).chosen);
    EXPECT_GE(colours.boundary.contrast(colours.track), 3.0);
    // A real mouse click on segment 1 must write the light appearance into the model's record.
    QTest::mouseClick(picker->segment(1), Qt::LeftButton);
    EXPECT_EQ(model->visuals().appearance, NativeAppearance::light);
}

// The About links are drawn readable on the window whatever look it takes after it was made
// (rich text would keep the link colour of the palette it was parsed under).
TEST_F(SettingsWindowTest, LinksAreReadableInEitherLook) {
    // Dark comes first and light second, so each look is applied after the window was made and
    // after the other look, which is when a stale link colour would show.
    for (const NativeAppearance appearance : {NativeAppearance::dark, NativeAppearance::light}) {
        NativeVisuals visuals = model->visuals();
        visuals.appearance = appearance;
        model->setVisuals(visuals);
        for (const char* name : {"supportLink", "contactLink"}) {
            auto* link = control<QLabel>(name);
            ASSERT_NE(link, nullptr);
            const QColor background = window.palette().color(QPalette::Window);
            // Filling the label's background makes grab() include the window colour, so the
            // contrast measured is between the link text and that background, and it must reach
            // 4.5:1.
            link->setAutoFillBackground(true);
            EXPECT_GE(strongestContrastIn(link->grab().toImage(), background), 4.5)
                << name << " in " << rawValue(appearance).toStdString();
        }
    }
}

// The pickers of every group start at the same place: one label column for all forms.
TEST_F(SettingsWindowTest, FormColumnsLineUpFromGroupToGroup) {
    // Gives the x of a field's top-left corner in window coordinates, so fields in different
    // groups can be compared.
    const auto left = [&](QWidget* field) { return field->mapTo(&window, QPoint(0, 0)).x(); };
    window.setSelectedTab(QStringLiteral("appearance"));
    // Rendering the window lays out the newly selected tab before any positions are read.
    window.grab();
    const int theme = left(control<QComboBox>("themePicker"));
    EXPECT_EQ(left(control<QComboBox>("coloursPicker")), theme);
    EXPECT_EQ(left(control<QComboBox>("outlinePicker")), theme) << "Theme and Definition groups";
    EXPECT_EQ(left(control<QComboBox>("boundaryPicker")), theme);
    window.setSelectedTab(QStringLiteral("layout"));
    window.grab();
    EXPECT_EQ(left(control<QComboBox>("textSizePicker")), left(control<QComboBox>("folderBarPicker")))
        << "Window and Storage map groups";
}

TEST_F(SettingsWindowTest, DefaultThemeAndDisabledCustomOption) {
    EXPECT_EQ(themeShown(), QStringLiteral("Clarity \u00B7 Clear"));
    EXPECT_EQ(control<QLabel>("themeDescription")->text(),
              QStringLiteral("High contrast text and thin, clear outlines. The everyday default."));
    auto* items = qobject_cast<QStandardItemModel*>(control<QComboBox>("themePicker")->model());
    ASSERT_NE(items, nullptr);
    // Item 3, Custom adjustments, is listed but disabled, while item 2 stays selectable.
    EXPECT_FALSE(items->item(3)->flags().testFlag(Qt::ItemIsEnabled));
    EXPECT_EQ(items->item(3)->text(), QStringLiteral("Custom adjustments"));
    EXPECT_TRUE(items->item(2)->flags().testFlag(Qt::ItemIsEnabled));

    // Even if the custom option were activated, nothing changes.
    QSignalSpy saves(model.get(), &CoreModel::visualsChanged);
    // The activated signal is emitted even for the disabled item, and the spy proves no save
    // happens and the shown theme stays Clarity.
    pick(control<QComboBox>("themePicker"), 3);
    EXPECT_EQ(saves.count(), 0);
    EXPECT_EQ(themeShown(), QStringLiteral("Clarity \u00B7 Clear"));
}

TEST_F(SettingsWindowTest, PickingBeaconSetsFiveFieldsInOneSave) {
    NativeVisuals start = model->visuals();
    start.appearance = NativeAppearance::dark;
    start.colours = NativeColours::depth;
    start.density = NativeDensity::comfortable;
    // The starting record differs from beacon in appearance, colours and density, so the test can
    // show that picking a theme keeps these three as they were.
    model->setVisuals(start);

    QSignalSpy saves(model.get(), &CoreModel::visualsChanged);
    // Item 2 is beacon, and exactly one visualsChanged signal shows that all of the theme's fields
    // changed together in a single save.
    pick(control<QComboBox>("themePicker"), 2);
    EXPECT_EQ(saves.count(), 1);
    const NativeVisuals v = model->visuals();
    EXPECT_EQ(v.theme(), NativeTheme::beacon);
    EXPECT_EQ(v.appearance, NativeAppearance::dark);
    EXPECT_EQ(v.colours, NativeColours::depth);
    EXPECT_EQ(v.density, NativeDensity::comfortable);
    // The five fields the theme sets now show on their controls: tint off, high contrast on, a
    // bold 2 pt outline, a strong boundary and 100% intensity.
    EXPECT_FALSE(control<QCheckBox>("tintedBackgroundToggle")->isChecked());
    EXPECT_TRUE(control<QCheckBox>("highContrastToggle")->isChecked());
    EXPECT_EQ(control<QComboBox>("outlinePicker")->currentText(), QStringLiteral("Bold \u00B7 2 pt"));
    EXPECT_EQ(control<QComboBox>("boundaryPicker")->currentText(), QStringLiteral("Strong"));
    EXPECT_EQ(control<QLabel>("intensityLabel")->text(), QStringLiteral("100%"));
    // Saved at once: a new model on the same preferences reads the same record.
    EXPECT_EQ(CoreModel(std::make_unique<FakeCoreSession>(), store).visuals(), v);
}

TEST_F(SettingsWindowTest, IntensitySliderMovesOffAndBackOntoTheTheme) {
    auto* slider = control<QSlider>("intensitySlider");
    auto* value = control<QLabel>("intensityLabel");
    struct Step {
        int position;
        const char* label;
        const char* theme;
    };
    // Any intensity other than 100, including the ends 0 and 150, shows the theme as Custom
    // adjustments, and going back to 100 shows Clarity again along with its description.
    for (Step step : {Step{90, "90%", "Custom adjustments"}, Step{0, "0%", "Custom adjustments"},
                      Step{150, "150%", "Custom adjustments"}, Step{100, "100%", "Clarity \u00B7 Clear"}}) {
        // Each step writes straight through to the record and updates the percentage label.
        slider->setValue(step.position);
        EXPECT_EQ(model->visuals().intensity, step.position);
        EXPECT_EQ(value->text(), QLatin1String(step.label));
        EXPECT_EQ(themeShown(), QString::fromUtf8(step.theme));
    }
    EXPECT_EQ(control<QLabel>("themeDescription")->text(), description(NativeTheme::clarity));

    // A fractional saved intensity shows as a whole number and is not rewritten by showing it.
    NativeVisuals fractional = model->visuals();
    // 80.5 is shown rounded as 81%, while the record keeps 80.5 because showing a value must not
    // write it back.
    fractional.intensity = 80.5;
    model->setVisuals(fractional);
    EXPECT_EQ(value->text(), QStringLiteral("81%"));
    EXPECT_EQ(model->visuals().intensity, 80.5);
}

TEST_F(SettingsWindowTest, RestoreDefaultsResetsThemeTextSizeAndGap) {
    pick(control<QComboBox>("themePicker"), 0);
    pick(control<QComboBox>("textSizePicker"), 2);
    pick(control<QComboBox>("gapPicker"), 2);
    pick(control<QComboBox>("folderBarPicker"), 1);
    // After the four picks the model reads text size 22, gap 3 and comfortable density, all away
    // from the defaults, so the reset has something to undo.
    EXPECT_EQ(model->textSize(), 22);
    EXPECT_EQ(model->gap(), 3);
    EXPECT_EQ(model->visuals().density, NativeDensity::comfortable);
    EXPECT_EQ(themeShown(), QStringLiteral("Calm \u00B7 Smooth"));

    control<QPushButton>("restoreDefaultsButton")->click();
    EXPECT_EQ(themeShown(), QStringLiteral("Clarity \u00B7 Clear"));
    EXPECT_EQ(control<QComboBox>("textSizePicker")->currentText(), QStringLiteral("Comfortable"));
    EXPECT_EQ(control<QComboBox>("gapPicker")->currentText(), QStringLiteral("1 point"));
    // After the reset the record equals a default-constructed NativeVisuals, and the layout
    // pickers show Comfortable and 1 point.
    EXPECT_EQ(model->visuals(), NativeVisuals{});
}

TEST_F(SettingsWindowTest, ForgetFolderFollowsRememberedAndBusy) {
    auto* forget = control<QPushButton>("forgetFolderButton");
    // The forget button is enabled only while a folder is remembered and no scan is running.
    EXPECT_FALSE(forget->isEnabled()) << "nothing remembered";
    tree.mkdir("chosen");
    tree.file("chosen/a", 10);
    model->chooseFolder(QUrl::fromLocalFile(QString::fromStdString(tree.path("chosen"))));
    ASSERT_TRUE(model->rememberedFolder());
    EXPECT_TRUE(forget->isEnabled());

    model->scan();
    ASSERT_TRUE(model->busy());
    EXPECT_FALSE(forget->isEnabled()) << "a scan is running";
    // A status scripted on the fake session, picked up by poll, is what ends the running scan
    // here.
    session.setStatus(CoreStatus{false, 1, 2, QStringLiteral("2 entries · 0.01s")});
    model->poll();
    ASSERT_FALSE(model->busy()) << "the scan ended";
    EXPECT_TRUE(forget->isEnabled());

    forget->click();
    EXPECT_FALSE(model->rememberedFolder());
    // Forgetting clears the remembered folder, which in turn disables the button again.
    EXPECT_FALSE(forget->isEnabled());
}

TEST_F(SettingsWindowTest, VersionLineAndDocumentSheets) {
    // When both are missing, the version falls back to "development" and the build to 0.
    EXPECT_EQ(SettingsWindow::versionLine(std::nullopt, std::nullopt),
              QStringLiteral("Version development (0)"));
    EXPECT_EQ(SettingsWindow::versionLine(QStringLiteral("1.2"), QStringLiteral("34")),
              QStringLiteral("Version 1.2 (34)"));
    EXPECT_TRUE(control<QLabel>("versionLabel")->text().startsWith(QStringLiteral("Version ")));

    // The window is shown first so the document sheets open from a visible window.
    window.show();
    for (ReleaseDocument document : allReleaseDocuments) {
        // Each release document button is named "document-" followed by the document's id.
        control<QPushButton>(("document-" + id(document).toStdString()).c_str())->click();
        ASSERT_EQ(window.document(), document);
        ReleaseDocumentSheet* sheet = window.documentSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->windowTitle(), title(document));
        // Text other than the fallback means the document's own text was loaded, and Escape closes
        // the sheet and clears window.document().
        EXPECT_NE(sheet->textView()->toPlainText(), releaseDocumentFallbackText());
        QTest::keyClick(sheet, Qt::Key_Escape);
        EXPECT_EQ(window.document(), std::nullopt);
    }
}

TEST_F(SettingsWindowTest, IncreasedContrastRecolorsAtOnce) {
    NativeVisuals soft = model->visuals();
    soft.highContrast = false;
    soft.tintedBackground = false;
    soft.appearance = NativeAppearance::light;
    // Light, with no high contrast and no tint, gives the softer palette: a window grey of 242 and
    // text (32, 51, 44).
    model->setVisuals(soft);
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(242, 242, 242));
    EXPECT_EQ(window.currentPalette().text, (NativeRGB{32, 51, 44}));

    // The increased-contrast setting recolours the window at once, to black text on a white
    // window, while the record still asks for the soft look.
    window.setIncreasedContrast(true);
    EXPECT_EQ(window.currentPalette().text, NativeRGB::black());
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(255, 255, 255));
}

// The History group on a scripted history folder: the space used is read when the window
// opens, "Forget past scans" asks first, forgets only when confirmed, then reads the space
// again; a forget that leaves something behind is shown in a failure alert.
TEST_F(SettingsWindowTest, HistoryShowsTheSpaceUsedAndForgetsAfterConfirmation) {
    // Until forgotten, the fake store reports 12897485 bytes in 4 scans of 2 folders (12897485 /
    // 1048576 ≈ 12.30, shown as 12.3 MiB), and afterwards an empty usage. The flag is atomic so
    // that callbacks running off the test thread can read it.
    auto history = std::make_shared<FakeHistoryStore>();
    std::atomic<bool> forgotten = false;
    history->onUsage = [&forgotten] {
        return CoreDecoded<CoreHistoryUsage>(forgotten ? CoreHistoryUsage{}
                                                       : CoreHistoryUsage{12897485, 4, 2, {}, {}});
    };
    history->onForget = [&forgotten] {
        forgotten = true;
        return CoreDecoded<CoreHistoryForgetting>(CoreHistoryForgetting{4, {}, {}});
    };
    model->history().setStore(history);
    std::vector<QMessageBox*> shown;
    // Alerts are recorded instead of being run modally, so the test keeps control and presses
    // their buttons through window.alert().
    window.setShowAlert([&shown](QMessageBox& box) { shown.push_back(&box); });
    // Clicks the current alert's button whose text matches, and fails the test if no button
    // matches.
    const auto pressInAlert = [&](const QString& text) {
        for (QAbstractButton* button : window.alert()->buttons()) {
            if (button->text() == text) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
    };
    auto* usage = control<QLabel>("historyUsageLabel");
    auto* forget = control<QPushButton>("forgetHistoryButton");

    // The space used is read when the window opens on the About tab, and QTRY waits for that
    // asynchronous answer.
    window.setSelectedTab(QStringLiteral("about"));
    window.show();
    QTRY_COMPARE(usage->text(), QStringLiteral("Past scans use 12.3 MiB · 4 scans of 2 folders"));
    ASSERT_TRUE(forget->isEnabled());

    forget->click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(window.alert()->text(), QStringLiteral("Forget past scans?"));
    // Cancel is both the escape and the default button, so neither Escape nor Return forgets by
    // accident.
    EXPECT_EQ(window.alert()->escapeButton(), window.alert()->defaultButton()) << "Escape and Return cancel";
    pressInAlert(QStringLiteral("Cancel"));
    EXPECT_FALSE(model->history().forgetting());
    // A cancelled confirmation must never reach the store's forget.
    EXPECT_EQ(history->forgetCalls(), 0);

    forget->click();
    ASSERT_EQ(shown.size(), 2u);
    // Confirming forgets once and reads the space again, now empty, which disables the button, and
    // no failure alert is added.
    pressInAlert(QStringLiteral("Forget past scans"));
    QTRY_COMPARE(usage->text(), QStringLiteral("No past scans remembered"));
    EXPECT_EQ(history->forgetCalls(), 1);
    EXPECT_FALSE(forget->isEnabled()) << "nothing left to forget";
    EXPECT_EQ(shown.size(), 2u) << "no failure";

    // Something stays behind: the failure is shown, and the space is read again.
    forgotten = false;
    history->onForget = [] {
        return CoreDecoded<CoreHistoryForgetting>(
            CoreHistoryForgetting{0, {QStringLiteral("/h/1/a.json.zst: Permission denied")}, {}});
    };
    // Reading the space again brings back 12.3 MiB, which re-enables the button for the third
    // forget.
    model->history().refreshUsage();
    QTRY_VERIFY(forget->isEnabled());
    forget->click();
    pressInAlert(QStringLiteral("Forget past scans"));
    // Four alerts in all: the two earlier confirmations, this confirmation, and the critical
    // failure alert that lists the path left behind.
    QTRY_COMPARE(shown.size(), 4u);
    EXPECT_EQ(window.alert()->icon(), QMessageBox::Critical);
    EXPECT_TRUE(
        window.alert()->informativeText().contains(QStringLiteral("/h/1/a.json.zst: Permission denied")));
    // After the failure the space is read again, and once measuring ends the label still shows the
    // usage that was left.
    QTRY_VERIFY(!model->history().measuring());
    EXPECT_EQ(usage->text(), QStringLiteral("Past scans use 12.3 MiB · 4 scans of 2 folders"));
}

TEST_F(SettingsWindowTest, RememberPastScansFollowsTheModel) {
    auto* toggle = control<QCheckBox>("rememberScansToggle");
    EXPECT_TRUE(toggle->isChecked()) << "on by default";
    // The toggle writes native.rememberScans to the store, and a change made on the model shows
    // back on the toggle.
    toggle->click();
    EXPECT_FALSE(model->history().remembering());
    EXPECT_EQ(store->value(QStringLiteral("native.rememberScans")).toBool(), false);
    model->history().setRemembering(true);
    EXPECT_TRUE(toggle->isChecked());
}

TEST_F(SettingsWindowTest, ControlsDoNothingOnceTheModelIsGone) {
    // Once the model is destroyed, these controls must not reach it, and the test passes simply by
    // getting through them without crashing.
    model.reset();
    control<QPushButton>("restoreDefaultsButton")->click();
    control<QSlider>("intensitySlider")->setValue(30);
    pick(control<QComboBox>("themePicker"), 0);
    SUCCEED();
}

}  // namespace

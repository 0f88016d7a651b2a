/*
 * Checks the three documents the application ships: their fixed list, their content as written in
 * the source tree and as placed in the build's data folder, the build step that stamps a source
 * revision into the licences, how reading them reports failures, how the data folder is found, and
 * the sheet that shows one. The stamp tests run the cmake script with a shell script in the role
 * of git, whose printed answers and exit status each call chooses. Tests that change
 * PLOTMERE_DATA_DIR or XDG_DATA_HOME put them back afterwards, so later tests see the real layout.
 * The sheet tests read a copy of the shipped licences in a temporary folder, so removing files
 * there never touches the sources.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <fstream>
#include <optional>

#include "FolderAccess/historyfolder.h"
#include "Preferences/preferencestore.h"
#include "ReleaseDocuments/datafolder.h"
#include "ReleaseDocuments/documenttext.h"
#include "ReleaseDocuments/releasedocument.h"
#include "ReleaseDocuments/releasedocumentsheet.h"
#include "temp_tree.h"

namespace {

using plotmere::testing::TempTree;
using plotmere::testing::writeBytes;

// The source tree's resources folder, where the documents are read exactly as written, before any
// build step stamps them.
QString sourceResources() {
    return QStringLiteral(PLOTMERE_SOURCE_RESOURCES);
}

// Restores PLOTMERE_DATA_DIR as the test found it.
class EnvironmentGuard {
public:
    // Both the value and whether the variable existed are kept, because an empty variable and an
    // unset one are different states, and DataFolderLookup sets it to empty on purpose.
    EnvironmentGuard()
        : saved_(qgetenv(DataFolder::environmentVariable)),
          had_(qEnvironmentVariableIsSet(DataFolder::environmentVariable)) {}
    ~EnvironmentGuard() {
        // Restoring by presence rather than by value means an originally unset variable ends
        // unset, not set to an empty string, so the next test starts from the same environment.
        if (had_) {
            qputenv(DataFolder::environmentVariable, saved_);
        } else {
            qunsetenv(DataFolder::environmentVariable);
        }
    }

private:
    QByteArray saved_;
    bool had_;
};

TEST(ReleaseDocumentList, IdsTitlesAndOrder) {
    // Both the order and the count are fixed: each index must give the same id and title, and each
    // id must map back to its own document.
    ASSERT_EQ(allReleaseDocuments.size(), 3u);
    const QStringList ids{QStringLiteral("GETTING-STARTED"), QStringLiteral("PRIVACY"),
                          QStringLiteral("LICENCES")};
    const QStringList titles{QStringLiteral("Getting started"), QStringLiteral("Privacy"),
                             QStringLiteral("Licences and credits")};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(id(allReleaseDocuments[i]), ids[i]);
        EXPECT_EQ(title(allReleaseDocuments[i]), titles[i]);
        EXPECT_EQ(releaseDocumentFromId(ids[i]), allReleaseDocuments[i]);
    }
    // Ids match case-sensitively, so the lowercase "licences" finds no document.
    EXPECT_EQ(releaseDocumentFromId(QStringLiteral("licences")), std::nullopt);
}

// The shipped documents, both as written in the source tree and as the build stamps them.
class ShippedDocuments : public ::testing::TestWithParam<QString> {};

TEST_P(ShippedDocuments, MeetTheirContentRequirements) {
    const QString folder = GetParam();
    // Each document must read as valid text of more than 500 characters in whichever folder this
    // run is given.
    for (ReleaseDocument document : allReleaseDocuments) {
        const ReleaseDocumentText read = readReleaseDocument(document, folder);
        ASSERT_TRUE(read.ok()) << fileName(document).toStdString() << " in " << folder.toStdString();
        EXPECT_GE(read.text().size(), 501) << fileName(document).toStdString();
    }
    const QString licences = readReleaseDocument(ReleaseDocument::licences, folder).text();
    // The licences must hold the whole GPL text from its heading to its end marker, plus the
    // notices for each library named here.
    for (const char* required : {"GNU GENERAL PUBLIC LICENSE", "Version 3, 29 June 2007",
                                 "END OF TERMS AND CONDITIONS", "GNU LESSER GENERAL PUBLIC LICENSE",
                                 "LICENSE-UNICODE", "Apache License", "oneTBB", "simdjson", "Qt 6"}) {
        EXPECT_TRUE(licences.contains(QLatin1String(required))) << required;
    }
    // Both folders must carry a full revision line of 40 lowercase hex digits, and no path under a
    // home folder may appear anywhere in the text.
    EXPECT_TRUE(licences.contains(QRegularExpression(QStringLiteral("Source revision: [0-9a-f]{40}\\b"))));
    for (const char* homePath : {"/Users/", "/home/", "/root/"}) {
        EXPECT_FALSE(licences.contains(QLatin1String(homePath))) << homePath;
    }
}

// Every check above runs twice, once on the source resources and once on the build layout.
INSTANTIATE_TEST_SUITE_P(Folders, ShippedDocuments,
                         ::testing::Values(sourceResources(), DataFolder::buildLayoutPath()));

// The build step that fills the data folder, run against a stand-in for git.
class DataFolderStamp : public ::testing::Test {
protected:
    // The resources sit inside src, which the stamp is given as its repository; elsewhere is a
    // sibling folder used as a top level that does not match it. LICENCES.txt holds a zero
    // revision line for the stamp to replace.
    void SetUp() override {
        tree.mkdir("src");
        tree.mkdir("src/resources");
        tree.mkdir("elsewhere");
        writeBytes(tree.path("src/resources/LICENCES.txt"),
                   "Core notice\nSource revision: 0000000000000000000000000000000000000000\nend\n");
        writeBytes(tree.path("src/resources/PRIVACY.txt"), "private");
    }
    // Runs the stamp script with a fake git answering `toplevel` and `head` (or failing), and a
    // revision file holding `carried` when it is given.
    QString stamp(const std::string& toplevel, const std::string& head, int exitCode = 0,
                  const std::optional<std::string>& carried = std::nullopt) {
        // The script prints toplevel and head on two lines and then exits with exitCode, so each
        // call decides what git reports and whether it fails.
        const std::string fake = tree.path("git");
        writeBytes(fake, "#!/bin/sh\nprintf '%s\\n%s\\n' '" + toplevel + "' '" + head + "'\nexit " +
                             std::to_string(exitCode) + "\n");
        tree.chmod("git", 0755);
        // When carried is absent, REVISION_FILE is passed empty, leaving the script with nothing
        // to fall back on but zeros.
        if (carried) {
            writeBytes(tree.path("SOURCE-REVISION"), *carried + "\n");
        }
        QProcess cmake;
        cmake.start(QStringLiteral(PLOTMERE_CMAKE_COMMAND),
                    {QStringLiteral("-DSOURCE_DIR=") + QString::fromStdString(tree.path("src/resources")),
                     QStringLiteral("-DOUTPUT_DIR=") + QString::fromStdString(tree.path("out")),
                     QStringLiteral("-DREPOSITORY=") + QString::fromStdString(tree.path("src")),
                     QStringLiteral("-DGIT=") + QString::fromStdString(fake),
                     QStringLiteral("-DREVISION_FILE=") +
                         (carried ? QString::fromStdString(tree.path("SOURCE-REVISION")) : QString()),
                     QStringLiteral("-P"), QStringLiteral(PLOTMERE_STAMP_SCRIPT)});
        // A cmake run that fails or hangs is reported, but the output is still read; if
        // out/LICENCES.txt was never written, the open fails and the result is an empty string.
        EXPECT_TRUE(cmake.waitForFinished(60000));
        EXPECT_EQ(cmake.exitCode(), 0) << cmake.readAllStandardError().toStdString();
        QFile out(QString::fromStdString(tree.path("out/LICENCES.txt")));
        EXPECT_TRUE(out.open(QIODevice::ReadOnly));
        return QString::fromUtf8(out.readAll());
    }
    TempTree tree;
};

TEST_F(DataFolderStamp, WritesTheRevisionOrFallsBackToZeros) {
    const std::string revision = "0123456789abcdef0123456789abcdef01234567";
    const QString zeros = QStringLiteral("Source revision: 0000000000000000000000000000000000000000\n");
    // With the top level equal to the repository and a valid head, the zero line takes that
    // revision and every other line is kept byte for byte.
    EXPECT_EQ(stamp(tree.path("src"), revision), QStringLiteral("Core notice\nSource revision: ") +
                                                     QString::fromStdString(revision) +
                                                     QStringLiteral("\nend\n"));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(tree.path("out/PRIVACY.txt"))));
    // Zeros come back in three cases: git exits nonzero, git names a different top level (the
    // repository lies inside some other checkout), or the head is not 40 hex digits.
    EXPECT_TRUE(stamp(tree.path("src"), revision, 128).contains(zeros)) << "not a checkout";
    EXPECT_TRUE(stamp(tree.path("elsewhere"), revision).contains(zeros)) << "an enclosing checkout";
    EXPECT_TRUE(stamp(tree.path("src"), "not-a-revision").contains(zeros));

    // Without a checkout, the revision a release archive carries; a checkout wins over it, and
    // git's unfilled placeholder is no revision.
    const std::string carried = "fedcba9876543210fedcba9876543210fedcba98";
    // A carried revision is used only when git fails; a successful git answer wins over it; and
    // the unexpanded "$Format:%H$" placeholder counts as no revision, giving zeros.
    EXPECT_TRUE(stamp(tree.path("src"), revision, 128, carried).contains(QString::fromStdString(carried)));
    EXPECT_TRUE(stamp(tree.path("src"), revision, 0, carried).contains(QString::fromStdString(revision)));
    EXPECT_TRUE(stamp(tree.path("src"), revision, 128, "$Format:%H$").contains(zeros));
}

// The privacy statement names the settings file the application really writes.
TEST(ShippedPrivacy, NamesTheSettingsFileTheApplicationWrites) {
    // The file really written must lie under the config home, and the privacy text must name it
    // with that prefix written as ~/.config; for example <configHome>/a/b.ini must appear as
    // ~/.config/a/b.ini.
    const QString written = PreferenceStore::standard()->fileName();
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    ASSERT_TRUE(written.startsWith(configHome + QLatin1Char('/'))) << written.toStdString();
    const QString named = QStringLiteral("~/.config") + written.mid(configHome.size());
    const QString text = readReleaseDocument(ReleaseDocument::privacy, sourceResources()).text();
    EXPECT_TRUE(text.contains(named)) << named.toStdString();
}

// It also names the folder where past scans really go, both as the variable gives it and as it
// reads without one.
TEST(ShippedPrivacy, NamesTheHistoryFolderPastScansGoTo) {
    // The variable is unset only around the call, to get the default history path, and is restored
    // at once, before any assertion can stop the test early.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const QByteArray was = qgetenv("XDG_DATA_HOME");
    qunsetenv("XDG_DATA_HOME");
    const QString folder = QFile::decodeName(HistoryFolder::path());
    if (wasSet) {
        qputenv("XDG_DATA_HOME", was);
    }
    const QString home = QDir::homePath();
    ASSERT_TRUE(folder.startsWith(home + QLatin1Char('/'))) << folder.toStdString();
    const QString text = readReleaseDocument(ReleaseDocument::privacy, sourceResources()).text();
    // The text must name the default folder relative to ~, and also the form used when
    // XDG_DATA_HOME is set.
    EXPECT_TRUE(text.contains(QLatin1Char('~') + folder.mid(home.size()))) << folder.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("$XDG_DATA_HOME/plotmere/history")));
}

// The project's own texts are stored as one line per paragraph (and per list item), so the
// sheet wraps them at its width; the licences themselves stay exactly as published.
TEST(ShippedDocumentTexts, OwnParagraphsAreNotHardWrapped) {
    for (const ReleaseDocument document : allReleaseDocuments) {
        QString text = readReleaseDocument(document, sourceResources()).text();
        // Everything from the GPL heading onward is cut, because the published licences keep their
        // own line breaks; indexOf gives -1 when the heading is absent, and then the whole text is
        // checked.
        const qsizetype licences = text.indexOf(QStringLiteral("3. GNU GENERAL PUBLIC LICENSE, VERSION 3"));
        if (licences > 0) {
            text.truncate(licences);
        }
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QString line = lines[i].trimmed();
            // A line starting with a lowercase letter directly after a non-blank line is taken as
            // a wrapped paragraph; for example "the sheet wraps\nthem" fails on "them".
            EXPECT_FALSE(!lines[i - 1].trimmed().isEmpty() && !line.isEmpty() && line.front().isLower())
                << fileName(document).toStdString() << ": a paragraph continues on line " << i + 1 << ": "
                << lines[i].toStdString();
        }
    }
    const QString text = readReleaseDocument(ReleaseDocument::licences, sourceResources()).text();
    // The GPL part must keep its original hard break inside this sentence.
    EXPECT_TRUE(
        text.contains(QStringLiteral(" Everyone is permitted to copy and distribute verbatim copies\n"
                                     " of this license document, but changing it is not allowed.")));
}

TEST(ReleaseDocumentReading, FailuresAreTypedAndShowTheFallback) {
    TempTree tree;
    tree.mkdir("docs");
    // PRIVACY is valid UTF-8, GETTING-STARTED holds bytes that are not, and LICENCES is a folder,
    // so each of the three error kinds is produced once.
    writeBytes(tree.path("docs/PRIVACY.txt"), "caf\xc3\xa9 \xe2\x80\xa6 fine");
    writeBytes(tree.path("docs/GETTING-STARTED.txt"), "broken \xff\xfe text");
    tree.mkdir("docs/LICENCES.txt");  // a folder where the file should be
    const QString folder = QString::fromStdString(tree.path("docs"));

    const ReleaseDocumentText privacy = readReleaseDocument(ReleaseDocument::privacy, folder);
    ASSERT_TRUE(privacy.ok());
    EXPECT_EQ(privacy.text(), QStringLiteral("caf\u00e9 \u2026 fine"));
    EXPECT_EQ(readReleaseDocument(ReleaseDocument::gettingStarted, folder).error(),
              ReleaseDocumentError::invalidEncoding);
    EXPECT_EQ(readReleaseDocument(ReleaseDocument::licences, folder).error(),
              ReleaseDocumentError::unreadable);

    QFile::remove(folder + QStringLiteral("/PRIVACY.txt"));
    EXPECT_EQ(readReleaseDocument(ReleaseDocument::privacy, folder).error(),
              ReleaseDocumentError::noSuchFile);
    // A missing, undecodable or unreadable document all show the same fallback text.
    for (ReleaseDocument document : allReleaseDocuments) {
        EXPECT_EQ(releaseDocumentDisplayText(document, folder),
                  QStringLiteral("This document could not be opened. Please reinstall Plotmere."));
    }

    // Truncated multi-byte sequence at the very end is invalid too.
    writeBytes(tree.path("docs/PRIVACY.txt"), "ends mid character \xe2\x80");
    // Invalid encoding is also reported when a sequence is cut short at the end of the file.
    EXPECT_EQ(readReleaseDocument(ReleaseDocument::privacy, folder).error(),
              ReleaseDocumentError::invalidEncoding);
}

TEST(DataFolderLookup, EnvironmentThenExecutableThenBuild) {
    EnvironmentGuard guard;
    // A set variable wins even when its folder does not exist, and file() simply joins the name to
    // it with a slash.
    qputenv(DataFolder::environmentVariable, "/nonexistent/plotmere-data");
    EXPECT_EQ(DataFolder::path(), QStringLiteral("/nonexistent/plotmere-data"));
    EXPECT_EQ(DataFolder::file(QStringLiteral("PRIVACY.txt")),
              QStringLiteral("/nonexistent/plotmere-data/PRIVACY.txt"));

    qunsetenv(DataFolder::environmentVariable);
    // With the variable unset, the first candidate is share/plotmere beside the executable's
    // folder, and the build layout is also among the candidates.
    const QStringList candidates = DataFolder::candidates();
    ASSERT_FALSE(candidates.isEmpty());
    EXPECT_EQ(candidates.first(),
              QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/plotmere")));
    EXPECT_TRUE(candidates.contains(DataFolder::buildLayoutPath()));
    // The test binary sits in the build's bin folder, so the data folder is found beside it.
    EXPECT_TRUE(QFileInfo(DataFolder::path()).isDir());
    EXPECT_TRUE(readReleaseDocument(ReleaseDocument::licences).ok());

    qputenv(DataFolder::environmentVariable, "");
    // An empty variable is ignored, so the lookup comes back to the candidates, whose first entry
    // is what path() gives here.
    EXPECT_EQ(DataFolder::path(), candidates.first());
}

class ReleaseDocumentSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.mkdir("docs");
        folder = QString::fromStdString(tree.path("docs"));
        // Only LICENCES.txt is copied, so PRIVACY.txt is missing in this folder and that sheet
        // shows the fallback.
        QFile::copy(sourceResources() + QStringLiteral("/LICENCES.txt"),
                    folder + QStringLiteral("/LICENCES.txt"));
    }
    TempTree tree;
    QString folder;
    QWidget owner;
};

TEST_F(ReleaseDocumentSheetTest, ShowsTheFullTextReadOnlyAndWrapping) {
    ReleaseDocumentSheet sheet(ReleaseDocument::licences, &owner, folder);
    // Equal minimum and maximum sizes mean the sheet is fixed at 620 by 520 and cannot be resized.
    EXPECT_EQ(sheet.size(), QSize(620, 520));
    EXPECT_EQ(sheet.minimumSize(), sheet.maximumSize());
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet.titleLabel()->text(), QStringLiteral("Licences and credits"));
    EXPECT_EQ(sheet.doneButton()->text(), QStringLiteral("Done"));

    DocumentText* text = sheet.textView();
    EXPECT_EQ(text->toPlainText(), readReleaseDocument(ReleaseDocument::licences, folder).text());
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_TRUE(text->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(text->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(text->accessibleName(), QStringLiteral("Licences and credits"));

    sheet.show();
    // The scroll-bar ranges are only known after the shown sheet has laid out its text.
    QApplication::processEvents();
    EXPECT_GT(text->verticalScrollBar()->maximum(), 0) << "a long document scrolls";
    EXPECT_EQ(text->horizontalScrollBar()->maximum(), 0) << "long lines wrap";

    // Typing changes nothing.
    text->setFocus();
    // Keystrokes in the read-only view must leave the text as read from the file.
    QTest::keyClicks(text, QStringLiteral("xyz"));
    EXPECT_EQ(text->toPlainText(), readReleaseDocument(ReleaseDocument::licences, folder).text());
}

TEST_F(ReleaseDocumentSheetTest, MissingDocumentShowsTheFallbackWithoutAnAlert) {
    ReleaseDocumentSheet sheet(ReleaseDocument::privacy, &owner, folder);
    EXPECT_EQ(sheet.titleLabel()->text(), QStringLiteral("Privacy"));
    EXPECT_EQ(sheet.textView()->toPlainText(),
              QStringLiteral("This document could not be opened. Please reinstall Plotmere."));
    EXPECT_TRUE(sheet.findChildren<QMessageBox*>().isEmpty());
    ReleaseDocumentSheet other(ReleaseDocument::licences, &owner, folder);
    EXPECT_NE(other.textView()->toPlainText(), releaseDocumentFallbackText());
}

TEST_F(ReleaseDocumentSheetTest, DoneAndEscapeClose) {
    // Both ways must hide the sheet and emit finished exactly once.
    for (bool useEscape : {false, true}) {
        ReleaseDocumentSheet sheet(ReleaseDocument::licences, &owner, folder);
        int finished = 0;
        QObject::connect(&sheet, &QDialog::finished, [&] { ++finished; });
        sheet.show();
        ASSERT_TRUE(sheet.isVisible());
        if (useEscape) {
            QTest::keyClick(sheet.textView(), Qt::Key_Escape);
        } else {
            sheet.doneButton()->click();
        }
        EXPECT_FALSE(sheet.isVisible());
        EXPECT_EQ(finished, 1);
    }
}

TEST_F(ReleaseDocumentSheetTest, RefreshKeepsSelectionWhenTextIsUnchanged) {
    ReleaseDocumentSheet sheet(ReleaseDocument::licences, &owner, folder);
    QTextCursor cursor = sheet.textView()->textCursor();
    cursor.setPosition(10);
    cursor.setPosition(40, QTextCursor::KeepAnchor);
    sheet.textView()->setTextCursor(cursor);
    // reload() reads the file again; with identical text, the selection from 10 to 40 survives.
    sheet.reload();
    EXPECT_EQ(sheet.textView()->textCursor().selectionStart(), 10);
    EXPECT_EQ(sheet.textView()->textCursor().selectionEnd(), 40);

    // The file is read again each time: a removed file now shows the fallback.
    QFile::remove(folder + QStringLiteral("/LICENCES.txt"));
    // Because reload() reads the file anew rather than keeping the earlier text, a removed file
    // now gives the fallback.
    sheet.reload();
    EXPECT_EQ(sheet.textView()->toPlainText(), releaseDocumentFallbackText());
}

}  // namespace

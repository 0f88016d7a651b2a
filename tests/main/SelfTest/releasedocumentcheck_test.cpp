/*
 * Checks the licences document that ships with the program. The shipped text must pass every
 * check, and copies with one thing removed or added must each be reported with the matching
 * problem text. licenceProblems returns a list of problem strings that is empty when nothing is
 * wrong. Its second argument, when true, also refuses a revision of forty zeros.
 */
#include "SelfTest/releasedocumentcheck.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "ReleaseDocuments/releasedocument.h"
#include "SelfTest/checkfailure.h"

namespace {

TEST(ReleaseDocumentCheck, ShippedDocumentsPass) {
    // checkReleaseDocuments reports a failure by throwing, so passing means no exception is
    // thrown.
    EXPECT_NO_THROW(checkReleaseDocuments());
    EXPECT_EQ(licenceProblems(readReleaseDocument(ReleaseDocument::licences).text()), QStringList());
}

TEST(ReleaseDocumentCheck, LicenceProblems) {
    const QString shipped = readReleaseDocument(ReleaseDocument::licences).text();
    ASSERT_FALSE(shipped.isEmpty());
    struct Row {
        QString text;
        QString problem;
    };
    // Renaming the label hides the revision. The short-hash case keeps the label but replaces the
    // forty hexadecimal digits that the check requires.
    QString noRevision = shipped;
    noRevision.replace(QStringLiteral("Source revision: "), QStringLiteral("Source: "));
    QString shortRevision = shipped;
    shortRevision.replace(QRegularExpression(QStringLiteral("Source revision: [0-9a-f]{40}")),
                          QStringLiteral("Source revision: 0123abc"));
    // Each row breaks one check in a copy of the shipped text; QString(shipped) makes the copy
    // first because replace and remove change their string in place.
    const Row rows[] = {
        {QString(shipped).replace(QStringLiteral("GNU GENERAL PUBLIC LICENSE"), QStringLiteral("GPL")),
         QStringLiteral("missing GNU GENERAL PUBLIC LICENSE")},
        {QString(shipped).replace(QStringLiteral("LICENSE-UNICODE"), QStringLiteral("Unicode")),
         QStringLiteral("missing LICENSE-UNICODE")},
        {QString(shipped).remove(QStringLiteral("simdjson")), QStringLiteral("missing simdjson")},
        {noRevision, QStringLiteral("missing source revision")},
        {shortRevision, QStringLiteral("missing source revision")},
        {shipped + QStringLiteral("\nbuilt in /home/builder/plotmere\n"), QStringLiteral("contains /home/")},
        {shipped + QStringLiteral("\n/Users/someone/cache\n"), QStringLiteral("contains /Users/")},
        {shipped + QStringLiteral("\n/root/.cache\n"), QStringLiteral("contains /root/")},
    };
    for (const Row& row : rows) {
        // The test uses contains rather than equality because a damaged copy may raise more than
        // one problem.
        EXPECT_TRUE(licenceProblems(row.text).contains(row.problem)) << row.problem.toStdString();
    }
}

// A build that could not tell which source it came from stamps forty zeros: a release build
// refuses them, a development build (whose documents come straight from the source tree) not.
TEST(ReleaseDocumentCheck, ReleaseBuildsRefuseAnUnknownRevision) {
    QString zeros = readReleaseDocument(ReleaseDocument::licences).text();
    zeros.replace(QRegularExpression(QStringLiteral("Source revision: [0-9a-f]{40}")),
                  QStringLiteral("Source revision: 0000000000000000000000000000000000000000"));
    // known differs from zeros only in the revision, so the release flag and the revision alone
    // decide each outcome below.
    QString known = zeros;
    known.replace(QStringLiteral("Source revision: 0000000000000000000000000000000000000000"),
                  QStringLiteral("Source revision: 0123456789abcdef0123456789abcdef01234567"));
    EXPECT_EQ(licenceProblems(zeros, true), QStringList{QStringLiteral("unknown source revision")});
    EXPECT_EQ(licenceProblems(known, true), QStringList());
    EXPECT_EQ(licenceProblems(zeros, false), QStringList());
}

}  // namespace

#include "SelfTest/releasedocumentcheck.h"

#include <QRegularExpression>

#include "ReleaseDocuments/releasedocument.h"
#include "SelfTest/checkfailure.h"

namespace {

constexpr qsizetype minimumLength = 501;

}  // namespace

QStringList licenceProblems(const QString& text, bool refuseUnknownRevision) {
    QStringList problems;
    // The GPL itself, the notices of the libraries the application carries (Qt under the LGPL
    // with its Unicode data, oneTBB and simdjson under Apache 2.0) and the core's notice.
    for (const char* notice :
         {"GNU GENERAL PUBLIC LICENSE", "GNU LESSER GENERAL PUBLIC LICENSE", "LICENSE-UNICODE", "oneTBB",
          "simdjson", "Apache License", "PLOTMERE CORE NOTICE"}) {
        if (!text.contains(QLatin1String(notice))) {
            problems << QStringLiteral("missing ") + QLatin1String(notice);
        }
    }
    static const QRegularExpression revision(QStringLiteral("Source revision: ([0-9a-f]{40})\\b"));
    const QRegularExpressionMatch match = revision.match(text);
    if (!match.hasMatch()) {
        problems << QStringLiteral("missing source revision");
    } else if (refuseUnknownRevision && match.captured(1) == QString(40, QLatin1Char('0'))) {
        problems << QStringLiteral("unknown source revision");
    }
    // Absolute home paths would be leftovers from the machine that built the documents.
    for (const char* home : {"/Users/", "/home/", "/root/"}) {
        if (text.contains(QLatin1String(home))) {
            problems << QStringLiteral("contains ") + QLatin1String(home);
        }
    }
    return problems;
}

void checkReleaseDocuments() {
    for (const ReleaseDocument document : allReleaseDocuments) {
        const ReleaseDocumentText read = readReleaseDocument(document);
        check(read.ok() && read.text().size() >= minimumLength,
              "release documents are readable inside the bundle");
    }
    const ReleaseDocumentText licences = readReleaseDocument(ReleaseDocument::licences);
    check(licenceProblems(licences.text()).isEmpty(),
          "bundled GPL, library and core notices survive without local build paths");
}

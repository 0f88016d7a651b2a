/*
 * Maps each ReleaseDocument to its identifier, title and file name. It reads a document through a
 * sequence of checks, each with its own error: existence, being a file no larger than the limit,
 * opening, reading, and UTF-8 decoding. The display function turns every failure into one fallback
 * sentence.
 */
#include "ReleaseDocuments/releasedocument.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "ReleaseDocuments/datafolder.h"

namespace {
// Far above any real document; a larger file is not one of ours and is not read into memory.
constexpr qint64 kMaximumDocumentBytes = 16 * 1024 * 1024;
}  // namespace

QString id(ReleaseDocument document) {
    switch (document) {
        case ReleaseDocument::gettingStarted:
            return QStringLiteral("GETTING-STARTED");
        case ReleaseDocument::privacy:
            return QStringLiteral("PRIVACY");
        case ReleaseDocument::licences:
            return QStringLiteral("LICENCES");
    }
    // Reached only for a value outside the three enumerators. Such a value gets an empty id, and
    // so the file name ".txt".
    return {};
}

QString title(ReleaseDocument document) {
    switch (document) {
        case ReleaseDocument::gettingStarted:
            return QStringLiteral("Getting started");
        case ReleaseDocument::privacy:
            return QStringLiteral("Privacy");
        case ReleaseDocument::licences:
            return QStringLiteral("Licences and credits");
    }
    return {};
}

// The comparison is exact and case-sensitive: "privacy" yields nullopt, and only "PRIVACY"
// matches.
std::optional<ReleaseDocument> releaseDocumentFromId(const QString& raw) {
    for (ReleaseDocument document : allReleaseDocuments) {
        if (id(document) == raw) {
            return document;
        }
    }
    return std::nullopt;
}

QString fileName(ReleaseDocument document) {
    return id(document) + QStringLiteral(".txt");
}

ReleaseDocumentText readReleaseDocument(ReleaseDocument document, const QString& folder) {
    // The data folder is resolved again on every call, so an environment change takes effect at
    // the next read.
    const QString base = folder.isEmpty() ? DataFolder::path() : folder;
    const QString path = base + QLatin1Char('/') + fileName(document);
    const QFileInfo info(path);
    if (!info.exists()) {
        return ReleaseDocumentText::failure(ReleaseDocumentError::noSuchFile);
    }
    // The size is checked before reading so that a huge file is never loaded. The limit is 16 ×
    // 1024 × 1024 = 16,777,216 bytes.
    if (!info.isFile() || info.size() > kMaximumDocumentBytes) {
        return ReleaseDocumentText::failure(ReleaseDocumentError::unreadable);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return ReleaseDocumentText::failure(ReleaseDocumentError::unreadable);
    }
    // Asking for one byte more than the limit catches a file that grew after the size check:
    // 16,777,217 bytes read means refusal.
    const QByteArray bytes = file.read(kMaximumDocumentBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > kMaximumDocumentBytes) {
        return ReleaseDocumentText::failure(ReleaseDocumentError::unreadable);
    }
    // The whole buffer is decoded in one call, and any invalid sequence sets hasError. A partly
    // broken file is therefore refused instead of shown with replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return ReleaseDocumentText::failure(ReleaseDocumentError::invalidEncoding);
    }
    return ReleaseDocumentText::success(std::move(text));
}

QString releaseDocumentFallbackText() {
    return QStringLiteral("This document could not be opened. Please reinstall Plotmere.");
}

QString releaseDocumentDisplayText(ReleaseDocument document, const QString& folder) {
    ReleaseDocumentText result = readReleaseDocument(document, folder);
    return result.ok() ? result.text() : releaseDocumentFallbackText();
}

#pragma once
// The three plain-text documents shipped in the data folder and how their text is read.

#include <QString>
#include <array>
#include <optional>

enum class ReleaseDocument { gettingStarted, privacy, licences };

constexpr std::array<ReleaseDocument, 3> allReleaseDocuments{
    ReleaseDocument::gettingStarted, ReleaseDocument::privacy, ReleaseDocument::licences};

// The identifier and file base name: "GETTING-STARTED", "PRIVACY", "LICENCES".
QString id(ReleaseDocument document);
// "Getting started", "Privacy", "Licences and credits".
QString title(ReleaseDocument document);
std::optional<ReleaseDocument> releaseDocumentFromId(const QString& id);
// The file name in the data folder: id + ".txt".
QString fileName(ReleaseDocument document);

enum class ReleaseDocumentError {
    noSuchFile,       // the file is missing
    unreadable,       // it exists but cannot be read as a file (a folder, no permission, too large)
    invalidEncoding,  // its bytes are not valid UTF-8
};

// The outcome of one read: the text, or why there is none.
class ReleaseDocumentText {
public:
    static ReleaseDocumentText success(QString text) {
        return ReleaseDocumentText(std::move(text), std::nullopt);
    }
    static ReleaseDocumentText failure(ReleaseDocumentError error) { return ReleaseDocumentText({}, error); }

    bool ok() const { return !error_.has_value(); }
    const QString& text() const { return text_; }
    std::optional<ReleaseDocumentError> error() const { return error_; }

private:
    ReleaseDocumentText(QString text, std::optional<ReleaseDocumentError> error)
        : text_(std::move(text)), error_(error) {}
    QString text_;
    std::optional<ReleaseDocumentError> error_;
};

// Reads the document from `folder` (the data folder when empty) afresh, nothing cached.
ReleaseDocumentText readReleaseDocument(ReleaseDocument document, const QString& folder = {});

// What the sheet shows: the text, or the fallback sentence for any failure.
QString releaseDocumentDisplayText(ReleaseDocument document, const QString& folder = {});
QString releaseDocumentFallbackText();

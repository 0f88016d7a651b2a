/*
 * Maps OS error numbers to the scan's I/O categories and readable text, and builds the message for
 * each kind of scan error.
 */
#include <cerrno>
#include <cstring>

#include "plotmere/scan/path_text.h"
#include "plotmere/scan/scan.h"

namespace plotmere::scan {

// Several numbers share one category, so EACCES and EPERM both read as PermissionDenied; any
// number not listed falls to Other.
IoKind classify_errno(int error) {
    switch (error) {
        case ENOENT:
            return IoKind::NotFound;
        case EACCES:
        case EPERM:
            return IoKind::PermissionDenied;
        case ENOTDIR:
            return IoKind::NotADirectory;
        case ENAMETOOLONG:
            return IoKind::NameTooLong;
        case EMFILE:
        case ENFILE:
            return IoKind::TooManyOpenFiles;
        default:
            return IoKind::Other;
    }
}

std::string os_error_text(int error) {
    char buffer[256];
    // The GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    // For error 2 the text ends in " (os error 2)".
    return std::string(text) + " (os error " + std::to_string(error) + ")";
}

std::string ScanError::text() const {
    switch (which) {
        case Case::Io:
            return "cannot scan '" + lossy_utf8(root) + "': " + error;
        case Case::Workers:
            return "cannot start scan workers: " + error;
        case Case::Cancelled:
            return "scan cancelled";
    }
    // Reached only if which holds no listed case.
    return "scan cancelled";
}

// Copies of a control share these cells, so the pool's stored copy can cancel a caller's scan.
ScanControl::ScanControl() : cells_(std::make_shared<Cells>()) {}

}  // namespace plotmere::scan

#pragma once
// Where an export file goes, and how it gets there. Only a regular file is replaced, and then
// atomically: the export is written into a temporary file in the same folder, which takes the
// old file's mode (and owner, where the process may give it) and is renamed over it once
// complete. A symbolic link is followed to the file it names, so the link stays a link.
// Anything else at the path (a device, a FIFO, a socket, a descriptor under /proc such as
// /dev/stdout) is opened and written through, never replaced.
//
// The temporary file is unnamed (O_TMPFILE) until it is complete, so a process killed while
// writing leaves nothing behind; on a file system without unnamed files it is a hidden file
// beside the target (".NAME.XXXXXX"), removed on every failure the process lives through.

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "plotmere/scan/node.h"
#include "plotmere/scan/scan.h"
#include "plotmere/scan/unique_fd.h"
#include "plotmere/scanfile/export_writer.h"

namespace plotmere::scanfile::detail {

// An owned descriptor; close() reports the error a last write may only show there.
using OutputFd = scan::UniqueFd;

// How an export reaches the path it was asked to go to.
struct OutputPlan {
    enum class Way {
        Create,        // nothing there yet: a new file appears whole under `path`
        Replace,       // a regular file: replaced whole, keeping its mode and owner
        WriteThrough,  // anything else: opened and written as it is
    };
    Way way = Way::Create;
    std::string path;  // where any links lead (WriteThrough: the path as given)
    mode_t mode = 0;   // Replace: the replaced file's mode; WriteThrough: its file type
    uid_t owner = 0;   // Replace: its owner
    gid_t group = 0;
};

// Looks at what `target` names, following symbolic links. The plan, or the error's text
// (a folder, a path that cannot be looked at, a loop of links).
std::variant<OutputPlan, std::string> plan_output(const std::string& target);

// Opens a WriteThrough plan's path for writing: a socket is connected to, a FIFO without a
// reader is waited for until one comes or the control is cancelled. The descriptor is
// non-blocking (the writer waits for it with the control in view), or the error's text.
std::variant<OutputFd, std::string> open_write_through(const OutputPlan& plan,
                                                       const scan::ScanControl& control);

// A file being written that gets a name only once complete.
class TemporaryFile {
public:
    // Opens one in `folder` ("" for the working folder) for `base`, the name it will replace or
    // take there. Unnamed when `unnamed` is true and the file system allows it. New files get
    // the permissions of any new file (0666 less the umask).
    static std::variant<TemporaryFile, std::string> open(const std::string& folder, const std::string& base,
                                                         bool unnamed = true);
    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    ~TemporaryFile();

    int fd() const noexcept { return fd_.get(); }
    bool unnamed() const noexcept { return hidden_.empty(); }
    // Gives the file the mode and, where the process may, the owner of the file it replaces.
    void take_over(const OutputPlan& plan) const;
    // Flushes the file to the disk, gives it the name `path` (in the folder it was opened in,
    // replacing a regular file there when `replace`) and closes it. The error's text, or
    // nothing; on an error no file of this one's is left.
    std::optional<std::string> place(const std::string& path, bool replace);

private:
    TemporaryFile() = default;
    std::optional<std::string> link_as(const std::string& path) const;

    OutputFd fd_;
    std::string folder_;  // as given to open()
    std::string base_;
    std::string hidden_;  // the fallback's hidden name; empty while unnamed
    bool placed_ = false;
};

// write_export_file(), with the unnamed temporary file optional so tests can take the
// fallback's way on any file system.
std::optional<std::string> write_export_to(const std::string& target, scan::Node root,
                                           const ExportOptions& options, const scan::ScanControl& control,
                                           bool unnamed_temporary);

}  // namespace plotmere::scanfile::detail

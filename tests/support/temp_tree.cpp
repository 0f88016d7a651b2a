/*
 * Builds a fresh folder under $TMPDIR (or /tmp when that is unset or empty) for each test and
 * fills it with plain POSIX calls. Any failure becomes a std::runtime_error that names the call
 * and the path. The destructor walks the tree with nftw without following links: it first gives
 * folders back their owner permissions, then removes everything depth-first.
 */
#include "temp_tree.h"

#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace plotmere::testing {
namespace {

// Gives messages such as "mkdir failed for <root>/a", so a test shows which step broke.
void check(bool ok, std::string_view what, const std::string& path) {
    if (!ok) {
        throw std::runtime_error(std::string(what) + " failed for " + path);
    }
}

// Keeps the folder's mode bits and adds owner rwx, so that nftw can enter the folder and its
// children can be removed; it returns 0 so that one failed chmod never stops the walk.
int make_writable(const char* path, const struct stat* st, int type, struct FTW*) {
    if (type == FTW_D || type == FTW_DNR || type == FTW_DP) {
        ::chmod(path, (st->st_mode & 07777) | S_IRWXU);
    }
    return 0;
}

// With FTW_DEPTH each folder is visited after its children, so remove() meets it empty; errors are
// ignored.
int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
    ::remove(path);
    return 0;
}

}  // namespace

TempTree::TempTree() {
    const char* base = std::getenv("TMPDIR");
    // mkdtemp rewrites the trailing XXXXXX in place, so the buffer must be writable.
    std::string templ = std::string(base && *base ? base : "/tmp") + "/plotmere-test-XXXXXX";
    check(::mkdtemp(templ.data()) != nullptr, "mkdtemp", templ);
    root_ = templ;
}

TempTree::~TempTree() {
    // Unreadable folders must become readable again before they can be emptied.
    ::nftw(root_.c_str(), make_writable, 64, FTW_PHYS);
    ::nftw(root_.c_str(), make_writable, 64, FTW_PHYS);
    ::nftw(root_.c_str(), remove_entry, 64, FTW_PHYS | FTW_DEPTH);
}

std::string TempTree::path(std::string_view relative) const {
    return root_ + "/" + std::string(relative);
}

std::string TempTree::mkdir(std::string_view relative) {
    const std::string p = path(relative);
    check(::mkdir(p.c_str(), 0755) == 0, "mkdir", p);
    return p;
}

std::string TempTree::file(std::string_view relative, std::size_t size) {
    const std::string p = path(relative);
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    check(fd >= 0, "open", p);
    const std::string data(size, 'x');
    std::size_t written = 0;
    // write may accept fewer bytes than asked, so it loops; a size of 0 leaves an empty file.
    while (written < size) {
        const ssize_t n = ::write(fd, data.data() + written, size - written);
        if (n <= 0) {
            ::close(fd);
            check(false, "write", p);
        }
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return p;
}

std::string TempTree::sparse(std::string_view relative, std::size_t length) {
    const std::string p = path(relative);
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    check(fd >= 0, "open", p);
    // ftruncate sets only the length, so a length of 4096 gives st_size 4096 with no data written.
    const bool ok = ::ftruncate(fd, static_cast<off_t>(length)) == 0;
    ::close(fd);
    check(ok, "ftruncate", p);
    return p;
}

std::string TempTree::symlink(std::string_view target, std::string_view relative) {
    const std::string p = path(relative);
    // The target is stored as given, not made relative to root.
    check(::symlink(std::string(target).c_str(), p.c_str()) == 0, "symlink", p);
    return p;
}

std::string TempTree::hardlink(std::string_view existing, std::string_view relative) {
    const std::string p = path(relative);
    // Unlike symlink's target, `existing` is resolved under root.
    check(::link(path(existing).c_str(), p.c_str()) == 0, "link", p);
    return p;
}

void TempTree::chmod(std::string_view relative, unsigned mode) {
    const std::string p = path(relative);
    check(::chmod(p.c_str(), mode) == 0, "chmod", p);
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

bool exists(const std::string& path) {
    struct stat st {};
    // lstat makes a dangling link still count as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace plotmere::testing

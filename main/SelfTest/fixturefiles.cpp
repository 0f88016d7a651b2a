/*
 * Wraps POSIX calls to build fixtures: each call succeeds or throws through fail, which joins the
 * action, the path and the strerror text of the saved errno. writeFilled holds its descriptor in
 * Descriptor, so an early throw still closes it.
 */
#include "SelfTest/fixturefiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "SelfTest/checkfailure.h"

namespace FixtureFiles {
namespace {

[[noreturn]] void fail(const char* what, const QString& path, int error) {
    throw CheckFailure(QString::fromLatin1(what) + QLatin1Char(' ') + path + QStringLiteral(": ") +
                       QString::fromLocal8Bit(std::strerror(error)));
}

// Closes the descriptor when the writer is done, also on failure.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

}  // namespace

void makeFolder(const QString& path) {
    if (::mkdir(QFile::encodeName(path).constData(), 0755) != 0) {
        fail("Could not create the folder", path, errno);
    }
}

void writeFilled(const QString& path, std::int64_t size, unsigned char fill) {
    Descriptor file{
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)};
    if (file.fd < 0) {
        fail("Could not create the file", path, errno);
    }
    // One 64 KiB block of the fill byte serves every write: 4096 bytes take one write, 100 KiB a
    // full block then 36 KiB.
    std::array<unsigned char, 64 * 1024> block;
    block.fill(fill);
    std::int64_t left = size;
    while (left > 0) {
        const auto chunk = std::min<std::int64_t>(left, std::int64_t(block.size()));
        const ssize_t written = ::write(file.fd, block.data(), std::size_t(chunk));
        if (written < 0) {
            // An interrupted write is retried; a partial write only lowers left, and the loop goes
            // on.
            if (errno == EINTR) {
                continue;
            }
            fail("Could not write the file", path, errno);
        }
        left -= written;
    }
    // Releasing the descriptor first keeps the destructor from closing it again and lets a close
    // error be reported.
    const int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0) {
        fail("Could not write the file", path, errno);
    }
}

void makeSymlink(const QString& target, const QString& path) {
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) != 0) {
        fail("Could not create the link", path, errno);
    }
}

void moveItem(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        fail("Could not move", from, errno);
    }
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw CheckFailure(QStringLiteral("Could not read ") + path + QStringLiteral(": ") +
                           file.errorString());
    }
    return file.readAll();
}

bool exists(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

}  // namespace FixtureFiles

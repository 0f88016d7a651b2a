#pragma once
// A mount on a folder for the length of a test: a fresh tmpfs, so items can live on another
// device than the home Trash, or a bind mount of another folder, so items can live on another
// mount of the same device. Mounting needs privileges: `mounted()` is false (with the reason in
// `failure()`) where the system refuses.

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

class ScratchMount {
public:
    // A tmpfs on `folder`.
    explicit ScratchMount(std::string folder) : folder_(std::move(folder)) {
        finish(::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=8m,mode=0755"), "a tmpfs");
    }
    // `source` bound on `folder`: the same files, seen through a second mount.
    ScratchMount(const std::string& source, std::string folder) : folder_(std::move(folder)) {
        finish(::mount(source.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr), "a bind mount");
    }
    ~ScratchMount() {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& failure() const { return failure_; }
    // Makes the tmpfs read-only (after the test has put its items on it).
    bool makeReadOnly() {
        return ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=8m") == 0;
    }

private:
    void finish(int result, const char* what) {
        mounted_ = result == 0;
        if (!mounted_)
            failure_ = std::string("mounting ") + what + " is not permitted here: " + std::strerror(errno);
    }

    std::string folder_;
    bool mounted_ = false;
    std::string failure_;
};

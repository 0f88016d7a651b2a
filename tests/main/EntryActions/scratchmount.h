#pragma once
// A tmpfs mounted on a folder for the length of a test, so items can live on another device
// than the home Trash. Mounting needs privileges: `mounted()` is false (with the reason in
// `failure()`) where the system refuses.

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

class ScratchMount {
public:
    explicit ScratchMount(std::string folder) : folder_(std::move(folder)) {
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=8m,mode=0755") == 0) {
            mounted_ = true;
        } else {
            failure_ = std::string("mounting a tmpfs is not permitted here: ") + std::strerror(errno);
        }
    }
    ~ScratchMount() {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& failure() const { return failure_; }
    // Makes the mount read-only (after the test has put its items on it).
    bool makeReadOnly() {
        return ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=8m") == 0;
    }

private:
    std::string folder_;
    bool mounted_ = false;
    std::string failure_;
};

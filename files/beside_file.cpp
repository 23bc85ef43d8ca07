// SPDX-License-Identifier: Apache-2.0
// Saves written beside their target and renamed over it once whole.
#include "files/beside_file.hpp"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "files/file_identity.hpp"
#include "files/file_kind.hpp"

namespace tolvane::files {

namespace {

// The permission bits a file made now gets: 0666 less the process's umask.
mode_t newFileMode() {
    // The process mask can only be read by setting it, so the first call puts in a stand-by value
    // and the second restores the old one at once. With a mask of 022 the result is 0644.
    const mode_t mask = umask(022);
    umask(mask);
    return 0666 & ~mask;
}

// Makes a new file from `pattern` (ending in XXXXXX); the descriptor, or -1 with errno set.
int makeTemporary(std::string& pattern) {
    int fd;
    do {
        // Writes the chosen name into the string in place, so the caller's pattern becomes the
        // real name that commit() later renames or removes.
        fd = mkostemp(&pattern[0], O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

BesideFile::~BesideFile() {
    abandon();
}

bool BesideFile::open(const std::string& path, std::string& reason) {
    // A save still under way on this object is dropped first, while temporary_ still names its
    // file.
    abandon();
    reason_.clear();
    bytes_ = 0;
    if (path.empty()) {
        reason = "no file named";
        return false;
    }
    target_ = linkTarget(path);
    struct stat st {};
    // lstat rather than stat, because linkTarget has already followed the links: a name that is
    // still a link here is refused like the other special files.
    const bool exists = lstat(target_.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        reason = notRegularReason(st.st_mode);
        return false;
    }
    // mkostemp makes its file for the owner alone (0600), so the mode has to be set by hand: the
    // replaced file's own bits, or those of a new file.
    const mode_t mode = exists ? (st.st_mode & 07777) : newFileMode();
    // The folder keeps its slash: "a/b.txt" gives "a/", "b.txt" and the pattern "a/.b.txt.XXXXXX".
    // Staying in one folder lets the rename replace the target in a single step.
    const size_t slash = target_.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
    const std::string leaf = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    temporary_ = folder + "." + leaf + ".XXXXXX";
    int fd = makeTemporary(temporary_);
    // The pattern is 8 bytes longer than the leaf, so a leaf near the file system's limit can be
    // valid while its pattern is not; a short fixed name is tried then.
    if (fd < 0 && errno == ENAMETOOLONG) {
        temporary_ = folder + ".tolvane-save.XXXXXX";
        fd = makeTemporary(temporary_);
    }
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (fchmod(fd, mode) != 0) {
        reason = std::strerror(errno);
        ::close(fd);
        unlink(temporary_.c_str());
        return false;
    }
    // Set only once every step has succeeded, so after a failed open() there is nothing for
    // abandon() to remove.
    fd_ = fd;
    return true;
}

bool BesideFile::write(const void* data, std::size_t length) {
    if (fd_ < 0 || !reason_.empty()) {
        if (reason_.empty()) {
            reason_ = "no save under way";
        }
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    // A write may take only part: if 6 of 10 bytes go, the next round offers the other 4.
    while (done < length) {
        const ssize_t n = ::write(fd_, bytes + done, length - done);
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        const int error = n < 0 ? errno : ENOSPC;
        if (error == EINTR) {
            continue;
        }
        reason_ = std::strerror(error);
        return false;
    }
    // Counts whole calls only; a call that failed part-way adds nothing.
    bytes_ += length;
    return true;
}

bool BesideFile::commit(std::string& reason) {
    if (fd_ < 0) {
        reason = reason_.empty() ? "no save under way" : reason_;
        return false;
    }
    // fsync may be refused by a file system that keeps nothing to sync (EINVAL): no failure.
    if (reason_.empty() && fsync(fd_) != 0 && errno != EINVAL) {
        reason_ = std::strerror(errno);
    }
    // Closed even after an earlier failure, and its errno is kept before another call can change
    // it.
    const int closed = ::close(fd_);
    const int closeError = errno;
    fd_ = -1;
    if (reason_.empty() && closed != 0) {
        reason_ = std::strerror(closeError);
    }
    // Reached with an empty reason only when every write, the sync and the close succeeded;
    // otherwise the target is not touched.
    if (reason_.empty() && rename(temporary_.c_str(), target_.c_str()) != 0) {
        reason_ = std::strerror(errno);
    }
    if (!reason_.empty()) {
        unlink(temporary_.c_str());
        reason = reason_;
        return false;
    }
    return true;
}

void BesideFile::abandon() {
    // commit() has already reset fd_, so the destructor removes nothing after a finished save.
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        unlink(temporary_.c_str());
    }
}

bool writeWholeFile(const std::string& path, const std::string& bytes, std::string& reason) {
    BesideFile file;
    if (!file.open(path, reason)) {
        return false;
    }
    // The result can be ignored: a failed write leaves its reason in reason_, and commit() then
    // refuses and reports it.
    file.write(bytes.data(), bytes.size());
    return file.commit(reason);
}

} // namespace tolvane::files

// SPDX-License-Identifier: Apache-2.0
// What a file is, and small regular files read whole.
#include "files/file_kind.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace tolvane::files {

// The null result doubles as the test for a regular file.
const char* specialKind(mode_t mode) {
    if (S_ISREG(mode)) {
        return nullptr;
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISLNK(mode)) {
        // Seen only with a mode from lstat, since stat reports what the link leads to.
        return "a symbolic link";
    }
    return "not a plain file";
}

std::string notRegularReason(mode_t mode) {
    const char* kind = specialKind(mode);
    return std::string("not a regular file (") + (kind != nullptr ? kind : "a regular file") + ")";
}

bool readRegularFile(const std::string& path, std::size_t limit, std::string& text,
                     std::string& error) {
    struct stat st {};
    // A failed stat is let through, so that the open below fails and supplies the system's reason.
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = notRegularReason(st.st_mode);
        return false;
    }
    int fd;
    do {
        // O_NONBLOCK keeps a FIFO without a writer from blocking the open, and O_NOCTTY keeps a
        // terminal from becoming the controlling one.
        fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // Asks about the descriptor, not the name, so the answer holds for the very file that is read
    // below.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = notRegularReason(st.st_mode); // swapped for another kind in the meantime
        close(fd);
        return false;
    }
    // One byte more than allowed tells a full file from one too large: with a limit of 10, a
    // 10-byte file ends at got = 10, while a longer one fills all 11.
    std::string read(limit + 1, '\0');
    std::size_t got = 0;
    while (got < read.size()) {
        const ssize_t n = ::read(fd, &read[got], read.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = std::strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0) {
            break;
        }
        got += std::size_t(n);
    }
    close(fd);
    if (got > limit) {
        error = "larger than " + std::to_string(limit) + " bytes";
        return false;
    }
    read.resize(got);
    // Assigned only at the end, so a failure leaves the caller's text as it was.
    text = std::move(read);
    return true;
}

} // namespace tolvane::files

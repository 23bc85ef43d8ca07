// SPDX-License-Identifier: Apache-2.0
// Outputs written in whole lines while the run goes on.
#include "files/stream_file.hpp"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace tolvane::files {

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

// Kept out of line: inlined where a short line is written from a small array, GCC takes the
// search past PIPE_BUF, a branch that such a line never reaches, for a read beyond the array.
[[gnu::noinline]] std::size_t wholeLinesForAPipe(const char* text, std::size_t length) {
    if (length <= PIPE_BUF) {
        return length;
    }
    std::size_t end = PIPE_BUF;
    while (end > 0 && text[end - 1] != '\n') {
        --end;
    }
    if (end > 0) {
        return end;
    }
    end = PIPE_BUF + 1;
    while (end < length && text[end - 1] != '\n') {
        ++end;
    }
    return end;
}

bool StreamFile::open(const std::string& path, const std::string& createAt, std::string& reason) {
    path_ = path;
    createdAt_ = createAt;
    const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    do {
        fd_ = ::open(createAt.c_str(), flags | O_CREAT | O_EXCL, 0666);
    } while (fd_ < 0 && errno == EINTR);
    created_ = fd_ >= 0;
    while (fd_ < 0 && (errno == EEXIST || errno == EINTR)) {
        fd_ = ::open(path.c_str(), flags);
    }
    struct stat st {};
    if (fd_ < 0) {
        const int error = errno;
        const bool fifo = stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
        reason = error == ENXIO && fifo ? "a FIFO with no reader" : std::strerror(error);
        return false;
    }
    regular_ = fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    return true;
}

void StreamFile::empty() {
    if (fd_ >= 0 && regular_ && ftruncate(fd_, 0) != 0) {
        fail(std::strerror(errno));
    }
}

void StreamFile::abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        if (created_) {
            unlink(createdAt_.c_str());
        }
    }
}

void StreamFile::write(const char* text, std::size_t length) {
    if (fd_ < 0 || failed_) {
        return;
    }
    std::size_t done = 0;
    Clock::time_point lastProgress = Clock::now();
    while (done < length) {
        const std::size_t piece =
            regular_ ? length - done : wholeLinesForAPipe(text + done, length - done);
        const ssize_t n = ::write(fd_, text + done, piece);
        if (n > 0) {
            done += std::size_t(n);
            lastProgress = Clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            // Waits until the reader takes more, what is left of the stall limit at most.
            const long long waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastProgress)
                    .count();
            const long long left = hooks_.stallMilliseconds - waited;
            const StreamWait wait = left > 0 && hooks_.wait != nullptr ? hooks_.wait(fd_, int(left))
                                                                       : StreamWait::TimedOut;
            if (wait == StreamWait::Ready) {
                continue;
            }
            failed_ = true; // what the reader has taken ends with a whole line
            if (wait == StreamWait::TimedOut) {
                fail(hooks_.stallReason);
            }
            return; // ended: the owner goes on to its exit
        }
        const int reason = n < 0 ? errno : ENOSPC;
        if (done > 0 && regular_) {
            // Back to the last whole line; should that fail too, it is reported alike.
            std::size_t whole = done;
            while (whole > 0 && text[whole - 1] != '\n') {
                --whole;
            }
            static_cast<void>(ftruncate(fd_, off_t(written_ + whole)) == 0);
        }
        fail(std::strerror(reason));
        return;
    }
    written_ += length;
}

void StreamFile::close() {
    if (fd_ < 0) {
        return;
    }
    if (::close(fd_) != 0 && !failed_) {
        fail(std::strerror(errno));
    }
    fd_ = -1;
}

void StreamFile::fail(const std::string& reason) {
    failed_ = true;
    if (hooks_.failed != nullptr) {
        hooks_.failed(path_, reason);
    }
}

} // namespace tolvane::files

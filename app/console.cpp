// SPDX-License-Identifier: Apache-2.0
// Console streams that wait for their reader together with the quit signals.
//
// Descriptors 1 and 2 are shared with the shell and the programs beside the viewer, so they are
// left blocking: a write waits first, in waitWritable(), until the descriptor can take more, and
// then writes at most PIPE_BUF bytes, which a pipe with room takes whole without blocking.
// A descriptor that can never take a byte (opened read-only, as `1<&0` leaves the read end of a
// pipe) would never be reported writable, so it is taken for gone from the start.
#include "app/console.hpp"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "app/exit_path.hpp"

namespace tolvane {

namespace {

using Clock = std::chrono::steady_clock;

// One console descriptor and whether it is written no further.
struct ConsoleStream {
    int fd;
    bool cut = false;
};

ConsoleStream consoleOut{1};
ConsoleStream consoleError{2};

// How long the write may still wait, ms: no limit while the viewer runs; on the exit path what
// is left of the limit since the write last made progress (0 once it has passed).
int waitLimit(Clock::time_point lastProgress) {
    if (!onExitPath()) {
        return -1;
    }
    const auto left =
        std::chrono::milliseconds(kConsoleStallMilliseconds) -
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastProgress);
    return left.count() > 0 ? int(left.count()) : 0;
}

// Whether a write that failed with `error` shows a descriptor that can never be written.
bool neverWritable(int error) {
    return error == EBADF || error == EINVAL;
}

// Whether descriptor `fd` was opened so that it can be written (write-only or read-write).
bool openedForWriting(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) {
        return false;
    }
    const int access = flags & O_ACCMODE;
    return access == O_WRONLY || access == O_RDWR;
}

// The stream's write function. Always reports every byte as written: what could not be written
// is dropped, so that the stream never takes the console for failed.
ssize_t writeConsole(void* cookie, const char* data, size_t size) {
    ConsoleStream& console = *static_cast<ConsoleStream*>(cookie);
    size_t done = 0;
    Clock::time_point lastProgress = Clock::now();
    while (!console.cut && done < size) {
        const WriteWait wait = waitWritable(console.fd, waitLimit(lastProgress));
        if (wait != WriteWait::Ready) {
            console.cut = true;
            break;
        }
        const size_t chunk = size - done < PIPE_BUF ? size - done : PIPE_BUF;
        const ssize_t n = write(console.fd, data + done, chunk);
        if (n > 0) {
            done += size_t(n);
            lastProgress = Clock::now();
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // Failed: dropped, as for a console that went away. A descriptor that cannot be
            // written at all will fail every later write too: it is written no further.
            if (n < 0 && neverWritable(errno)) {
                console.cut = true;
            }
            break;
        }
    }
    return ssize_t(size);
}

std::FILE* openConsole(ConsoleStream& console, int mode) {
    console.cut = !openedForWriting(console.fd);
    cookie_io_functions_t functions{};
    functions.write = writeConsole;
    std::FILE* stream = fopencookie(&console, "w", functions);
    if (stream != nullptr) {
        std::setvbuf(stream, nullptr, mode, BUFSIZ);
    }
    return stream;
}

} // namespace

void guardConsole() {
    std::fflush(stdout);
    std::FILE* out = openConsole(consoleOut, isatty(1) ? _IOLBF : _IOFBF);
    std::FILE* error = openConsole(consoleError, _IONBF);
    if (out != nullptr) {
        stdout = out;
    }
    if (error != nullptr) {
        stderr = error;
    }
}

} // namespace tolvane

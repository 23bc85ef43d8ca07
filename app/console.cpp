// SPDX-License-Identifier: Apache-2.0
// Console streams that wait for their reader together with the quit signals.
//
// Descriptors 1 and 2 are shared with the shell and the programs beside the viewer, so they are
// left blocking: a write waits first, in waitWritable(), until the descriptor can take more, and
// then writes at most PIPE_BUF bytes, which a pipe with room takes whole without blocking.
#include "app/console.hpp"

#include <errno.h>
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
            break; // failed: dropped, as for a console that went away
        }
    }
    return ssize_t(size);
}

std::FILE* openConsole(ConsoleStream& console, int mode) {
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

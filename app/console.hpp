// SPDX-License-Identifier: Apache-2.0
// The console: standard output and standard error, as the viewer's printf and fprintf reach
// them.
//
// A console whose reader stops reading (a pipe into a program that no longer reads, a terminal
// held with Ctrl-S) holds the viewer as it would any program, until its reader reads again; but
// a quit signal that arrives while a write waits ends the wait at once: that write is dropped,
// the console is written no further, and the exit path is taken. On the exit path a console
// write waits at most kConsoleStallMilliseconds for its reader, then is dropped, and so is every
// later one. Writes that fail (a closed pipe, a full disk) are dropped as before. A descriptor
// that can never be written (opened read-only, as `1<&0` leaves the read end of a pipe, or one
// whose write fails with EBADF or EINVAL) is taken for gone: every write to it is dropped at
// once, without a wait. What is printed is exactly what reaches the console: the streams keep
// their buffering (standard error unbuffered, standard output line-buffered on a terminal and
// fully buffered elsewhere until the viewer makes it line-buffered).
#pragma once

namespace tolvane {

// How long a console write on the exit path waits for a reader that takes nothing, ms.
inline constexpr int kConsoleStallMilliseconds = 2000;

// Puts streams that write descriptors 1 and 2 as above in the place of stdout and stderr. Called
// once by prepareProcess(), after descriptors 0 to 2 are open.
void guardConsole();

} // namespace tolvane

// SPDX-License-Identifier: Apache-2.0
// Plain files and the others (FIFOs, sockets, devices, folders): what a file is, by its mode,
// and a small plain file read whole without ever waiting on one of the others.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace tolvane::files {

// What a file that is not a regular one is, as a message names it ("a FIFO", "a character
// device", "a block device", "a directory", "a socket"); nullptr for a regular file.
const char* specialKind(mode_t mode);
// The reason a file of `mode` that is not a regular one is refused: "not a regular file (a
// FIFO)" and the like.
std::string notRegularReason(mode_t mode);

// Reads the regular file `path` whole into `text`, `limit` bytes at most. It is looked at before
// it is opened (opening some devices does something) and again once open, and opened without
// waiting for a FIFO's writer, so that nothing but a regular file is read. False with the reason
// in `error` (not naming the file): "not a regular file (a directory)", the system's reason, or
// "larger than LIMIT bytes".
bool readRegularFile(const std::string& path, std::size_t limit, std::string& text,
                     std::string& error);

} // namespace tolvane::files

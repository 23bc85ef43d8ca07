// SPDX-License-Identifier: Apache-2.0
// A file saved whole or not at all: written as a new file beside its target, in the same folder
// under a name of its own, and renamed over the target only once every byte is written, synced
// and closed. A save that fails at any step removes the new file and leaves the target as it
// was, byte for byte. A name that is a symbolic link is followed to the file it leads to, which
// is the one replaced, so the link stays a link. A target that exists and is not a regular file
// (a FIFO, a socket, a device, a folder) is refused before anything is made, and never opened.
// Each failure gives the reason of the call that failed, its errno kept at once; a write that
// writes nothing (a full disk) counts as "No space left on device", and a file-size limit makes
// a write fail with "File too large" when SIGXFSZ is ignored, as the programs here ignore it.
#pragma once

#include <string>

namespace tolvane::files {

// One save of one file, begun by open() and ended by commit() or abandon().
class BesideFile {
  public:
    BesideFile() = default;
    ~BesideFile(); // abandons a save not committed
    BesideFile(const BesideFile&) = delete;
    BesideFile& operator=(const BesideFile&) = delete;

    // Begins a save of `path`: follows its links, refuses a target that is not a regular file
    // and makes the new file beside it. False with the reason in `reason` (the file unnamed).
    bool open(const std::string& path, std::string& reason);
    // Appends `length` bytes to the new file; false once a write has failed (this or an earlier
    // one), with the reason kept for reason().
    bool write(const void* data, std::size_t length);
    // Syncs and closes the new file and renames it over the target; false with the reason (of
    // this step or of an earlier failed write), the new file removed and the target as it was.
    bool commit(std::string& reason);
    // Closes and removes the new file; the target stays as it was. Nothing when none is open.
    void abandon();

    // Whether a save is under way (opened, neither committed nor abandoned).
    bool isOpen() const { return fd_ >= 0; }
    // The first failure's reason; empty while none.
    const std::string& reason() const { return reason_; }
    // Bytes written to the new file so far.
    unsigned long long bytes() const { return bytes_; }

  private:
    int fd_ = -1;
    std::string target_;    // the file renamed over: `path` with its links followed
    std::string temporary_; // the new file beside it
    std::string reason_;
    unsigned long long bytes_ = 0;
};

// Saves `bytes` as the whole content of `path` through a BesideFile; false with the reason.
bool writeWholeFile(const std::string& path, const std::string& bytes, std::string& reason);

} // namespace tolvane::files

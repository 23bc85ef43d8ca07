// SPDX-License-Identifier: Apache-2.0
// An output written while the run goes on (tolvane-sim's --record, --angles and --call-log), in
// whole lines with every write checked.
//
// It is opened without waiting for a reader: a FIFO that no process reads is refused, and what
// the file holds is left until empty(), so that the refusal of a later output leaves it as it
// was. A name that is a symbolic link to a missing file makes that file, as a shell's
// redirection does. Text is written in whole lines only: a write that fails part-way is taken
// back to the last whole line where the file allows (a regular file), and a pipe or FIFO is
// given whole lines of at most PIPE_BUF bytes at a time, which it takes whole or not at all, so
// what the file holds still reads line by line. A write that a reader does not take waits for
// it through the owner's wait, which may give up (the reader stalled) or be ended (a quit
// signal). After the first failure the file is written no further.
#pragma once

#include <cstddef>
#include <string>

namespace tolvane::files {

// What a wait for a stalled reader found.
enum class StreamWait {
    Ready,    // the descriptor can be written, or a write would fail at once: try it
    TimedOut, // the reader took nothing for too long: the file fails
    Stopped,  // the wait was ended (a quit signal): the file is written no further, silently
};

// How an output waits and reports; given by the program that owns it.
struct StreamHooks {
    // Waits until `fd` can be written, up to `milliseconds`.
    StreamWait (*wait)(int fd, int milliseconds) = nullptr;
    // Called once, at the first failure, with the file as named and the reason.
    void (*failed)(const std::string& path, const std::string& reason) = nullptr;
    // How long a reader may take nothing before the file fails, milliseconds.
    int stallMilliseconds = 2000;
    // The failure's reason when it does ("its reader took nothing for 2 s").
    const char* stallReason = "its reader took nothing for 2 s";
};

// The longest run of whole lines at the start of `text` (`length` bytes) that is at most
// PIPE_BUF bytes long; a first line longer than that whole.
std::size_t wholeLinesForAPipe(const char* text, std::size_t length);

// One output file.
class StreamFile {
  public:
    // Closes nothing when destroyed: the owner closes it on its way out, and a file still open
    // then is closed by the process's end.
    explicit StreamFile(const StreamHooks& hooks) : hooks_(hooks) {}
    StreamFile(const StreamFile&) = delete;
    StreamFile& operator=(const StreamFile&) = delete;

    // Opens `path` for writing, the file made at `createAt` when it does not exist (`path`, or
    // the file a symbolic link at `path` leads to); false with the reason in `reason`.
    bool open(const std::string& path, const std::string& createAt, std::string& reason);
    // Empties the opened file, once every output has been opened.
    void empty();
    // Closes the opened file unwritten, and removes it when open() made it.
    void abandon();
    bool isOpen() const { return fd_ >= 0; }
    // Whether a write or the close has failed.
    bool failed() const { return failed_; }

    // Writes `length` bytes, one or more whole lines.
    void write(const char* text, std::size_t length);
    // Closes the file; a failed close counts as a failed write.
    void close();

  private:
    void fail(const std::string& reason);

    StreamHooks hooks_;
    std::string path_;
    std::string createdAt_; // where open() made the file, when it did
    int fd_ = -1;
    bool created_ = false; // open() made the file
    bool regular_ = false;
    bool failed_ = false;
    unsigned long long written_ = 0; // bytes of whole lines in the file
};

} // namespace tolvane::files

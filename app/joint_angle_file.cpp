// SPDX-License-Identifier: Apache-2.0
// Arm 1's pose from the text file "ri10vod.txt": seven numbers in degrees (S1..W2) in the C
// library's floating-point syntax, separated by any white space. The values are stored one after
// another until the first item that is not a finite number; later joints keep their angles.
//
// Each number is read as the C library's "%f" defines it: after white space, the input item is
// the longest run of characters that is, or begins, a number; when that item is not a whole
// number the read stops there. So "1.5e" or "0x" stop the read rather than leave a value, and
// "7.5deg" gives 7.5 and then stops at "deg". The items are taken here character by character
// rather than by fscanf, whose result for such unfinished items differs between C libraries.
//
// Whatever the file holds, the read cannot hang or exhaust memory: the file is opened without
// waiting for a writer (a FIFO with none reads as an empty file, one with a writer is read as it
// sends); what is not a regular file is read for kLongestWait at most and up to kMostBytes, and
// what has come by then counts as if the file ended there; an item longer than kLongestItem
// characters is taken as one that is not a number; and a UTF-8 byte-order mark at the start is
// skipped. A quit signal while the read waits takes the exit path at once.
#include "app/joint_angle_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/exit_path.hpp"
#include "app/scene_state.hpp"

namespace tolvane {

namespace {

// Characters of the longest number item read; a longer one stops the read as a word would.
constexpr std::size_t kLongestItem = 4096;
// How long, and how many bytes, a file that is not a regular one (a FIFO, a device) is read.
constexpr std::chrono::seconds kLongestWait{2};
constexpr std::size_t kMostBytes = std::size_t(1) << 20;

// Follows the characters of one number: [sign], then decimal digits with an optional point and
// exponent, "0x" and hexadecimal digits with an optional point and binary exponent, "inf",
// "infinity", or "nan" with an optional "(characters)"; letters in any case.
class NumberScanner {
  public:
    // Takes c when the characters so far followed by c still begin a number.
    bool take(int c) {
        const bool digit = c >= '0' && c <= '9';
        const bool hexDigit = digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        const bool sign = c == '+' || c == '-';
        const int lower = (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
        switch (state_) {
        case State::Start:
            if (sign) {
                return to(State::Sign);
            }
            [[fallthrough]];
        case State::Sign:
            if (c == '0') {
                return to(State::Zero);
            }
            if (digit) {
                return to(State::Int);
            }
            if (c == '.') {
                return to(State::Dot);
            }
            if (lower == 'i' || lower == 'n') {
                word_ = lower == 'i' ? "infinity" : "nan";
                wordLength_ = 1;
                return to(State::Word);
            }
            return false;
        case State::Zero:
            if (lower == 'x') {
                return to(State::HexMark);
            }
            [[fallthrough]];
        case State::Int:
            if (digit) {
                return to(State::Int);
            }
            if (c == '.') {
                return to(State::Frac);
            }
            return lower == 'e' && to(State::ExpMark);
        case State::Dot:
            return digit && to(State::Frac);
        case State::Frac:
            if (digit) {
                return to(State::Frac);
            }
            return lower == 'e' && to(State::ExpMark);
        case State::ExpMark:
            if (sign) {
                return to(State::ExpSign);
            }
            return digit && to(State::Exp);
        case State::ExpSign:
        case State::Exp:
            return digit && to(State::Exp);
        case State::HexMark:
            if (hexDigit) {
                return to(State::HexInt);
            }
            return c == '.' && to(State::HexDot);
        case State::HexInt:
            if (hexDigit) {
                return to(State::HexInt);
            }
            if (c == '.') {
                return to(State::HexFrac);
            }
            return lower == 'p' && to(State::HexExpMark);
        case State::HexDot:
            return hexDigit && to(State::HexFrac);
        case State::HexFrac:
            if (hexDigit) {
                return to(State::HexFrac);
            }
            return lower == 'p' && to(State::HexExpMark);
        case State::HexExpMark:
            if (sign) {
                return to(State::HexExpSign);
            }
            return digit && to(State::HexExp);
        case State::HexExpSign:
        case State::HexExp:
            return digit && to(State::HexExp);
        case State::Word:
            if (word_[wordLength_] != '\0' && lower == word_[wordLength_]) {
                ++wordLength_;
                return true;
            }
            return word_[0] == 'n' && wordLength_ == 3 && c == '(' && to(State::NanOpen);
        case State::NanOpen:
            if (std::isalnum(c) || c == '_') {
                return true;
            }
            return c == ')' && to(State::NanClose);
        case State::NanClose:
            return false;
        }
        return false;
    }

    // Whether the characters taken so far are a whole number.
    bool complete() const {
        switch (state_) {
        case State::Zero:
        case State::Int:
        case State::Frac:
        case State::Exp:
        case State::HexInt:
        case State::HexFrac:
        case State::HexExp:
        case State::NanClose:
            return true;
        case State::Word: // "inf", "infinity" or "nan"
            return wordLength_ == 3 || word_[wordLength_] == '\0';
        default:
            return false;
        }
    }

  private:
    enum class State {
        Start,
        Sign,
        Zero,
        Int,
        Dot,
        Frac,
        ExpMark,
        ExpSign,
        Exp,
        HexMark,
        HexInt,
        HexDot,
        HexFrac,
        HexExpMark,
        HexExpSign,
        HexExp,
        Word,
        NanOpen,
        NanClose,
    };

    bool to(State next) {
        state_ = next;
        return true;
    }

    State state_ = State::Start;
    const char* word_ = "";
    int wordLength_ = 0;
};

// The characters of the angle file, one at a time, with one put back as ungetc() would.
class AngleFileReader {
  public:
    // Reads `fd`, opened with O_NONBLOCK, and closes it. A regular file is read to its end;
    // anything else for kLongestWait from now and kMostBytes at most.
    explicit AngleFileReader(int fd) : fd_(fd), deadline_(Clock::now() + kLongestWait) {
        struct stat st {};
        limited_ = fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode);
    }
    ~AngleFileReader() { close(fd_); }
    AngleFileReader(const AngleFileReader&) = delete;
    AngleFileReader& operator=(const AngleFileReader&) = delete;

    // The next character as an unsigned char, or EOF at the end.
    int get() {
        if (next_ == size_ && !refill()) {
            return EOF;
        }
        return static_cast<unsigned char>(buffer_[next_++]);
    }
    // Puts the character that get() returned last back.
    void unget() { --next_; }
    // Whether reading failed (a directory, an I/O error) rather than ended.
    bool failed() const { return failed_; }

  private:
    using Clock = std::chrono::steady_clock;

    bool refill() {
        while (!ended_) {
            std::size_t room = sizeof buffer_;
            if (limited_) {
                room = std::min(room, kMostBytes - taken_);
            }
            const ssize_t n = read(fd_, buffer_, room);
            if (n > 0) {
                next_ = 0;
                size_ = static_cast<std::size_t>(n);
                taken_ += size_;
                // A writer that keeps sending, however slowly, is cut off at the deadline too.
                ended_ = limited_ && (taken_ == kMostBytes || Clock::now() >= deadline_);
                exitIfSignalled();
                return true;
            }
            if (n == 0) {
                ended_ = true;
            } else if (errno == EAGAIN || errno == EINTR) {
                const Clock::duration left = deadline_ - Clock::now();
                ended_ = left <= Clock::duration::zero();
                if (!ended_) {
                    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(left);
                    waitReadable(fd_, static_cast<int>(wait.count()));
                }
            } else {
                ended_ = failed_ = true;
            }
        }
        return false;
    }

    int fd_;
    Clock::time_point deadline_;
    bool limited_ = false;
    bool ended_ = false;
    bool failed_ = false;
    std::size_t taken_ = 0; // bytes read so far
    char buffer_[65536];
    std::size_t next_ = 0, size_ = 0;
};

// Reads the next number of `file` into `value`; false at the end of the file, at an item that
// is not a whole number, and at a number that is not finite.
bool readAngle(AngleFileReader& file, float& value) {
    int c = file.get();
    while (c != EOF && std::isspace(c)) {
        c = file.get();
    }
    NumberScanner scanner;
    std::string item;
    while (c != EOF && scanner.take(c)) {
        if (item.size() == kLongestItem) {
            return false; // an endless run of digits is no angle either
        }
        item += static_cast<char>(c);
        c = file.get();
    }
    if (c != EOF) {
        file.unget();
    }
    if (!scanner.complete()) {
        return false;
    }
    value = std::strtof(item.c_str(), nullptr);
    // "nan", "inf" and numbers beyond the float range are not angles: stop as at a word.
    return std::isfinite(value);
}

// Skips a UTF-8 byte-order mark at the start of `file`; false when the file starts with some
// other bytes from 0xEF, which cannot begin a number either.
bool skipByteOrderMark(AngleFileReader& file) {
    int c = file.get();
    if (c != 0xEF) {
        if (c != EOF) {
            file.unget();
        }
        return true;
    }
    return file.get() == 0xBB && file.get() == 0xBF;
}

} // namespace

AngleFileRead readAngleFileInto(JointAngles& angles) {
    AngleFileRead result;
    // Opened without waiting for a FIFO's writer.
    const int fd = open("ri10vod.txt", O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return result; // missing, a socket, no permission
    }

    // Fill a copy so that a file that opens but cannot be read (a directory, an I/O error)
    // leaves the pose as it was.
    JointAngles read = angles;
    bool readFailed = false;
    {
        AngleFileReader file(fd);
        const bool numbersFollow = skipByteOrderMark(file);
        for (int joint = 0; numbersFollow && joint < 7; ++joint) {
            float value = 0;
            if (!readAngle(file, value)) {
                break;
            }
            read[joint] = value;
            ++result.taken;
        }
        readFailed = file.failed();
    }

    if (readFailed) {
        result.taken = 0;
        return result;
    }
    result.read = true;
    angles = read;
    return result;
}

void readJointAngleFile() {
    if (!readAngleFileInto(scene.arm1Angles).read) {
        std::printf("No [ri10vod.txt] file\n");
    }
}

} // namespace tolvane

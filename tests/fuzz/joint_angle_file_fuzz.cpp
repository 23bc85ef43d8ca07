// SPDX-License-Identifier: Apache-2.0
// Fuzz target of the joint angle file reader: any bytes as the content of "ri10vod.txt" (in a
// private working directory) must leave a pose that an independent parse of the same bytes
// predicts, and nothing of the scene record but arm 1's angles may change.
//
// The reference parse follows the C library's rules for "%f": white space is skipped, then the
// input item is the longest run of characters that is, or begins, a number of strtof's syntax;
// the item must be a whole number, or the read stops there. strtof itself decides what is a
// number, so the reader's own character classes are checked against the C library's. Two rules
// of the reader's own come on top: a UTF-8 byte-order mark at the start is skipped, and an item
// longer than 4,096 characters stops the read like a word.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/joint_angle_file.hpp"
#include "app/scene_state.hpp"

using namespace tolvane;

namespace {

std::string workDir;

// Whether strtof reads all of `text` as one number (and `text` does not begin with white space,
// which strtof would skip).
bool wholeNumber(const std::string& text) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    char* end = nullptr;
    std::strtof(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

// Whether some number of strtof's syntax begins with `text`: one of these endings completes
// every such beginning (a digit after a sign, point, exponent letter or hexadecimal prefix; a
// closing parenthesis after "nan("; the rest of "infinity" or "nan").
bool numberBeginning(const std::string& text) {
    static const char* const kEndings[] = {
        "",     "0",   ")",  "infinity", "nfinity", "finity", "inity",
        "nity", "ity", "ty", "y",        "nan",     "an",     "n",
    };
    for (const char* ending : kEndings) {
        if (wholeNumber(text + ending)) {
            return true;
        }
    }
    return false;
}

constexpr size_t kLongestItem = 4096;

// Up to seven angles read from `bytes` by the rules above; returns how many were read.
int referenceParse(const std::string& bytes, float values[7]) {
    const bool byteOrderMark = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    size_t pos = byteOrderMark ? 3 : 0;
    int count = 0;
    while (count < 7) {
        while (pos < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[pos]))) {
            ++pos;
        }
        // Every beginning of a number is itself one, so the item's length, capped one past the
        // longest item, is found by bisection: length `low` always begins a number.
        size_t low = 0, high = std::min(bytes.size() - pos, kLongestItem + 1);
        while (low < high) {
            const size_t mid = low + (high - low + 1) / 2;
            if (numberBeginning(bytes.substr(pos, mid))) {
                low = mid;
            } else {
                high = mid - 1;
            }
        }
        const size_t length = low;
        const std::string item = bytes.substr(pos, length);
        if (length > kLongestItem || !wholeNumber(item)) {
            break;
        }
        const float value = std::strtof(item.c_str(), nullptr);
        if (!std::isfinite(value)) {
            break;
        }
        values[count++] = value;
        pos += length;
    }
    return count;
}

void removeWorkDir() {
    if (workDir.empty()) {
        return;
    }
    const std::string file = workDir + "/ri10vod.txt";
    const std::string out = workDir + "/stdout.txt";
    std::remove(file.c_str());
    std::remove(out.c_str());
    rmdir(workDir.c_str());
}

[[noreturn]] void fail(const char* what, int joint) {
    std::fprintf(stderr, "joint angle file fuzz: %s (joint %d)\n", what, joint);
    std::abort();
}

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A start state unlike the defaults, so that a stray write to any field shows.
void prepareScene() {
    resetSceneState();
    for (int j = 0; j < 7; ++j) {
        scene.arm1Angles[j] = 101.0f + float(j);
        scene.arm2Angles[j] = -11.0f - float(j);
        scene.lastProxyAngles[j] = 3.5f * float(j);
    }
    scene.arm1Target = {1, 2, 3};
    scene.arm2Target = {-4, 5, -6};
    scene.handOrientation[2] = 7;
    scene.cameraDistance = 123.0;
    scene.hapticsActive = 1;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char tmpl[] = "/tmp/tolvane-anglefuzz-XXXXXX";
    if (mkdtemp(tmpl) == nullptr || chdir(tmpl) != 0) {
        std::perror("joint angle file fuzz: working directory");
        std::abort();
    }
    workDir = tmpl;
    std::atexit(removeWorkDir);
    // The reader's only output is its message for an unreadable file; it must stay silent here.
    if (std::freopen("stdout.txt", "w", stdout) == nullptr) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::FILE* file = std::fopen("ri10vod.txt", "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fclose(file) != 0) {
        fail("cannot write the file", -1);
    }

    prepareScene();
    const JointAngles start = scene.arm1Angles;
    unsigned char before[sizeof(SceneState)];
    std::memcpy(before, &scene, sizeof before);

    readJointAngleFile();

    float expected[7];
    const int read = referenceParse(bytes, expected);
    for (int j = 0; j < 7; ++j) {
        const float got = scene.arm1Angles[j];
        if (!std::isfinite(got)) {
            fail("non-finite angle stored", j);
        }
        if (j < read && !sameBits(got, expected[j])) {
            std::fprintf(stderr, "read %.9g, the file says %.9g\n", double(got),
                         double(expected[j]));
            fail("angle differs from the reference parse", j);
        }
        if (j >= read && !sameBits(got, start[j])) {
            std::fprintf(stderr, "read %.9g after %d numbers\n", double(got), read);
            fail("joint past the last number changed", j);
        }
    }

    // Everything but arm1Angles byte for byte as before.
    unsigned char after[sizeof(SceneState)];
    std::memcpy(after, &scene, sizeof after);
    const size_t arm1 = size_t(reinterpret_cast<const unsigned char*>(&scene.arm1Angles) -
                               reinterpret_cast<const unsigned char*>(&scene));
    std::memcpy(after + arm1, before + arm1, sizeof(JointAngles));
    if (std::memcmp(before, after, sizeof before) != 0) {
        fail("the read changed the scene beyond arm 1's angles", -1);
    }

    std::fflush(stdout);
    if (std::ftell(stdout) != 0) {
        fail("the read printed a message for a readable file", -1);
    }
    return 0;
}

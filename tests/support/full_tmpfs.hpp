// SPDX-License-Identifier: Apache-2.0
// A small tmpfs mounted for one test and filled to the brim, for writes that find the disk
// full. Mounting needs root: where it cannot be mounted, mounted() is false, and the test says
// so on its error output and goes on without that case. Header-only.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace tolvane::test {

class FullTmpfs {
  public:
    // Mounts a tmpfs of `kib` KiB at the folder `path` (made when missing), writes the files
    // `before` (name, content) in it and fills it with one more, "filler", until a write fails.
    explicit FullTmpfs(std::string path,
                       const std::vector<std::pair<std::string, std::string>>& before = {},
                       int kib = 64)
        : path_(std::move(path)) {
        ::mkdir(path_.c_str(), 0755);
        const std::string options = "size=" + std::to_string(kib) + "k";
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!mounted_) {
            return;
        }
        for (const auto& [name, content] : before) {
            std::FILE* file = std::fopen((path_ + "/" + name).c_str(), "w");
            if (file != nullptr) {
                std::fputs(content.c_str(), file);
                std::fclose(file);
            }
        }
        std::FILE* f = std::fopen((path_ + "/filler").c_str(), "w");
        const std::vector<char> block(4096, 'x');
        while (f != nullptr && std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
        }
        if (f != nullptr) {
            std::fclose(f);
        }
        // Byte by byte, to the very last.
        f = std::fopen((path_ + "/filler").c_str(), "a");
        while (f != nullptr && std::fputc('x', f) != EOF && std::fflush(f) == 0) {
        }
        if (f != nullptr) {
            std::fclose(f);
        }
    }
    ~FullTmpfs() {
        if (mounted_) {
            ::umount2(path_.c_str(), MNT_DETACH);
        }
        ::rmdir(path_.c_str());
    }
    FullTmpfs(const FullTmpfs&) = delete;
    FullTmpfs& operator=(const FullTmpfs&) = delete;

    bool mounted() const { return mounted_; }
    // Says on the error output that the full-disk case was not tried.
    static void sayUntried() {
        std::fprintf(stderr, "note: no small tmpfs could be mounted here (it needs root): the "
                             "full-disk case is not tried\n");
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    bool mounted_ = false;
};

} // namespace tolvane::test

// SPDX-License-Identifier: Apache-2.0
#include "tests/support/work_dir.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace tolvane::test {

// Makes a uniquely named directory with mkdtemp, remembers the current one and enters the new one;
// the destructor goes back before it deletes. An empty path_ or previous_ marks a step that did
// not succeed, and the destructor skips its counterpart.
ScopedWorkDir::ScopedWorkDir(const char* prefix) {
    std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
    if (mkdtemp(&tmpl[0]) == nullptr) {
        return;
    }
    path_ = tmpl;
    if (char* cwd = getcwd(nullptr, 0)) {
        previous_ = cwd;
        std::free(cwd);
    }
    ok_ = !previous_.empty() && chdir(path_.c_str()) == 0;
}

ScopedWorkDir::~ScopedWorkDir() {
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) {
        std::perror("leaving the test working directory");
    }
    if (!path_.empty() && std::system(("rm -rf '" + path_ + "'").c_str()) != 0) {
        std::perror("removing the test working directory");
    }
}

bool ScopedWorkDir::writeFile(const char* name, const std::string& content) const {
    std::FILE* f = std::fopen((path_ + "/" + name).c_str(), "w");
    if (f == nullptr) {
        return false;
    }
    const bool written = std::fputs(content.c_str(), f) >= 0;
    // fclose comes first, so the file is closed even after a failed write, and buffered data that
    // cannot be flushed also gives false.
    return std::fclose(f) == 0 && written;
}

} // namespace tolvane::test

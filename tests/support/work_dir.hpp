// SPDX-License-Identifier: Apache-2.0
// A fresh temporary working directory for one test, left again (and removed) at scope exit.
#pragma once

#include <string>

namespace tolvane::test {

class ScopedWorkDir {
  public:
    // Creates /tmp/<prefix>-XXXXXX and makes it the working directory.
    explicit ScopedWorkDir(const char* prefix);
    ~ScopedWorkDir();
    ScopedWorkDir(const ScopedWorkDir&) = delete;
    ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;

    // True when the directory was made and entered.
    bool ok() const { return ok_; }
    const std::string& path() const { return path_; }
    // Writes `content` to the file `name` in the directory; false when it cannot.
    bool writeFile(const char* name, const std::string& content) const;

  private:
    std::string path_;
    std::string previous_;
    bool ok_ = false;
};

} // namespace tolvane::test

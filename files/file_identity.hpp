// SPDX-License-Identifier: Apache-2.0
// Whether two names lead to one file, for the refusals of outputs and recordings that would
// write over a file in use: the same device and inode where the file exists, otherwise the
// same path once links and folders are resolved.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tolvane::files {

// What a name leads to, as far as the names tell.
struct FileIdentity {
    bool exists = false; // the name leads to a file now
    dev_t device = 0;    // its device and inode, when it exists
    ino_t inode = 0;
    std::string resolved; // its absolute path, links and folders resolved
    std::string createAt; // where a write makes the file when it does not exist: the name, or
                          // the missing file a symbolic link at the name leads to
};

// The identity of `path` (relative to the working directory) now.
FileIdentity identify(const std::string& path);
// Whether `a` and `b` are one file: one device and inode, or one resolved path.
bool sameFile(const FileIdentity& a, const FileIdentity& b);
// Whether the names `a` and `b` lead to one file now.
bool sameFile(const std::string& a, const std::string& b);

// The name that `path` leads to once its symbolic links are followed, each relative to the
// folder of the link it is read from; `path` itself when it is no link.
std::string linkTarget(const std::string& path);

// A file the run reads or writes, for the refusal of an output that would write over it.
struct FileInUse {
    std::string what; // what it is to the run, as a message names it: "the replayed file"
    std::string path; // as it was named
};
// The first of `inUse` that `path` leads to (empty paths never match); nullptr when none.
const FileInUse* clashingFile(const std::string& path, const std::vector<FileInUse>& inUse);
// The refusal of `path` for being `clash`: "PATH names the replayed file (rec.txt)".
std::string clashMessage(const std::string& path, const FileInUse& clash);

} // namespace tolvane::files

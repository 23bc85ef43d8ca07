// SPDX-License-Identifier: Apache-2.0
// File identities: device and inode, or the path with its links and folders resolved.
#include "files/file_identity.hpp"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvane::files {

// Stops where a name is no link (or cannot be read), and after as many links as the system
// follows.
std::string linkTarget(const std::string& path) {
    std::string name = path;
    for (int links = 0; links < 40; ++links) {
        char target[PATH_MAX];
        const ssize_t n = readlink(name.c_str(), target, sizeof target);
        if (n <= 0 || size_t(n) >= sizeof target) {
            break;
        }
        std::string next(target, size_t(n));
        const size_t slash = name.find_last_of('/');
        if (next[0] != '/' && slash != std::string::npos) {
            next = name.substr(0, slash + 1) + next;
        }
        name = next;
    }
    return name;
}

FileIdentity identify(const std::string& path) {
    FileIdentity id;
    id.createAt = path;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
    }
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer) != nullptr) {
        id.resolved = buffer;
        return id;
    }
    // Missing, or a link to a missing file: that file is what a write makes.
    const std::string name = linkTarget(path);
    if (!id.exists) {
        id.createAt = name;
    }
    const size_t slash = name.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
    const std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
    id.resolved =
        realpath(folder.c_str(), buffer) != nullptr ? std::string(buffer) + "/" + leaf : name;
    return id;
}

bool sameFile(const FileIdentity& a, const FileIdentity& b) {
    return (a.exists && b.exists && a.device == b.device && a.inode == b.inode) ||
           a.resolved == b.resolved;
}

bool sameFile(const std::string& a, const std::string& b) {
    return sameFile(identify(a), identify(b));
}

const FileInUse* clashingFile(const std::string& path, const std::vector<FileInUse>& inUse) {
    if (path.empty()) {
        return nullptr;
    }
    const FileIdentity id = identify(path);
    for (const FileInUse& f : inUse) {
        if (!f.path.empty() && sameFile(id, identify(f.path))) {
            return &f;
        }
    }
    return nullptr;
}

std::string clashMessage(const std::string& path, const FileInUse& clash) {
    return path + " names " + clash.what + " (" + clash.path + ")";
}

} // namespace tolvane::files

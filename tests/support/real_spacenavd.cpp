// SPDX-License-Identifier: Apache-2.0
// The real spacenavd in a private mount namespace, a SpaceMouse on a pseudo-terminal, and an X
// display that never answers.
#include "tests/support/real_spacenavd.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "tests/support/text_file.hpp"

namespace tolvane::test {

namespace {

// Indexed by the nibble's value, 0 to 15.
const char kNibbles[] = "0AB3D56GH9:K<MN?";

// What the daemon's namespaces are set up with: $1 is the test's folder, $2 the command. A
// network namespace of its own keeps it from the machine's X servers' abstract sockets.
const char kNamespaceScript[] =
    "mount --bind \"$1/run\" /run && mount --bind \"$1/x11\" /tmp/.X11-unix && "
    "{ [ ! -d /dev/input ] || mount --bind \"$1/input\" /dev/input; } && cd / && exec \"$2\" "
    "-d -c \"$1/spnavrc\" -l \"$1/log\"";

// Tells whether something accepts connections at path. A socket file left behind by a killed
// daemon refuses them, so looking for the file alone would not do. The probing connection is
// closed at once.
bool connectable(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

extern "C" char** environ;

// Runs the namespace script with `command` in a child; its pid, or -1. Everything the child needs
// is made before the fork, so that it only calls what is safe after forking a threaded process.
pid_t spawn(const std::string& folder, const char* command, bool quiet) {
    // The daemon's own two values replace the inherited ones, which the loop leaves out so that
    // neither name appears twice. In the namespace, display :0 leads to x11/X0 in the test's
    // folder, where fakeX() listens.
    std::vector<std::string> env = {"DISPLAY=:0", "XAUTHORITY=" + folder + "/xauthority"};
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "XAUTHORITY=", 11) != 0) {
            env.push_back(*e);
        }
    }
    // These pointers refer to the strings in env, so env must not change from here on.
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(&e[0]);
    }
    envp.push_back(nullptr);
    // The second "sh" becomes $0 of the script, which makes the folder $1 and the command $2.
    // unshare, the shell and the command replace one another in the same process, so the pid
    // returned is the daemon's own.
    const char* const argv[] = {"unshare", "-m",           "-n",    "--propagation",
                                "private", "sh",           "-c",    kNamespaceScript,
                                "sh",      folder.c_str(), command, nullptr};
    // execve does not search PATH, so the full path is chosen here.
    const char* unshare =
        ::access("/usr/bin/unshare", X_OK) == 0 ? "/usr/bin/unshare" : "/bin/unshare";
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (quiet) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execve(unshare, const_cast<char* const*>(argv), envp.data());
        ::_exit(127);
    }
    return pid;
}

std::string spacenavdPath() {
    for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
        const std::string path = std::string(dir) + "/spacenavd";
        if (::access(path.c_str(), X_OK) == 0) {
            return path;
        }
    }
    return "";
}

} // namespace

MagellanPty::MagellanPty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || !serving_.open()) {
        return;
    }
    // ptsname may return a static buffer, so the name is copied.
    path_ = ::ptsname(master_);
    // An open terminal side also keeps reads on the master from failing before the daemon has
    // opened it; a failed read would end answer().
    slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Raw mode is set before any traffic. Otherwise the terminal could echo packets back to the
    // master, turn '\r' into '\n' and hold input until a line end.
    termios raw;
    if (slave_ < 0 || ::tcgetattr(slave_, &raw) != 0) {
        ::close(master_);
        master_ = -1;
        return;
    }
    ::cfmakeraw(&raw);
    ::tcsetattr(slave_, TCSANOW, &raw);
    serving_.start([this] { answer(); });
}

MagellanPty::~MagellanPty() {
    // The thread polls master_, so it is stopped before the descriptors are closed.
    serving_.stop();
    for (int fd : {master_, slave_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void MagellanPty::answer() {
    // Kept across reads, because a command may arrive in pieces: "v" and then "Q\r" still make one
    // "vQ".
    std::string line;
    while (true) {
        pollfd p[2] = {{master_, POLLIN, 0}, {serving_.wakeFd(), POLLIN, 0}};
        if (::poll(p, 2, -1) < 0 || (p[1].revents & POLLIN) != 0) {
            return;
        }
        char got[256];
        const ssize_t n = ::read(master_, got, sizeof got);
        if (n <= 0) {
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            if (got[i] != '\r') {
                line += got[i];
                continue;
            }
            if (line == "vQ") {
                // Counted before the answer goes out, so a daemon that has received the answer is
                // already in the count.
                ++queries_;
                send("v  MAGELLAN  Version 6.60  3Dconnexion GmbH 05/11/00 \r");
            }
            line.clear();
        }
    }
}

bool MagellanPty::send(const std::string& packet) {
    // The test's thread sends motion and buttons while the serving thread answers queries; the
    // lock keeps their packets from mixing.
    std::lock_guard<std::mutex> lock(writing_);
    return ::write(master_, packet.data(), packet.size()) == ssize_t(packet.size());
}

bool MagellanPty::motion(int x, int y, int z, int a, int b, int c) {
    std::string packet = "d";
    for (int v : {x, y, z, a, b, c}) {
        // The offset maps -32768..32767 to 0..65535. For example, 0 becomes 0x8000 and is sent as
        // "H000", and 350 becomes 0x815E, sent as "HA5N". Bits above the sixteenth are dropped, so
        // values outside the range wrap.
        const unsigned u = unsigned(v + 32768);
        for (int shift = 12; shift >= 0; shift -= 4) {
            packet += kNibbles[(u >> shift) & 15];
        }
    }
    return send(packet + "\r");
}

bool MagellanPty::buttons(unsigned held) {
    std::string packet = "k";
    // Lowest nibble first, unlike motion: held = 1 gives "kA00" and held = 0x10 gives "k0A0". Bits
    // from 12 up are not sent.
    for (int shift = 0; shift <= 8; shift += 4) {
        packet += kNibbles[(held >> shift) & 15];
    }
    return send(packet + "\r");
}

RealSpacenavd::RealSpacenavd(const std::string& folder) : folder_(folder) {
    // The namespace script binds these folders over the system's, so they must exist before the
    // probe below runs it.
    for (const char* sub : {"/run", "/x11", "/input"}) {
        ::mkdir((folder_ + sub).c_str(), 0700);
    }
    if (spacenavdPath().empty()) {
        skip_ = "spacenavd is not installed (Debian package spacenavd)";
        return;
    }
    struct stat st;
    // A bind mount needs an existing target, and the script does not create this one.
    if (::stat("/tmp/.X11-unix", &st) != 0) {
        skip_ = "no /tmp/.X11-unix to hide from the daemon";
        return;
    }
    // The namespace alone, with nothing started in it.
    const pid_t probe = spawn(folder_, "true", true);
    int status = 0;
    // The script chains its mounts with &&, so an exit status of 0 shows that the namespaces and
    // the mounts all worked.
    if (probe < 0 || ::waitpid(probe, &status, 0) != probe || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        skip_ = "no private mount and network namespace for the daemon (unshare -m -n with "
                "mount --bind failed)";
    }
}

RealSpacenavd::~RealSpacenavd() {
    kill();
    releaseX();
}

bool RealSpacenavd::start(const std::string& serial) {
    // SIGKILL gives an earlier daemon no chance to clean up, so its socket and pid file are
    // removed here before the next start.
    kill();
    ::unlink(socket().c_str());
    ::unlink((folder_ + "/run/spnavd.pid").c_str());
    // The temporary stream is closed at the end of this statement, so the configuration is
    // complete before the daemon is spawned. An empty serial leaves an empty file, clearing an
    // earlier setting.
    std::ofstream(folder_ + "/spnavrc") << (serial.empty() ? "" : "serial = " + serial + "\n");
    pid_ = spawn(folder_, spacenavdPath().c_str(), false);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        if (connectable(socket())) {
            return true;
        }
        int status = 0;
        // A daemon that has already ended is reaped here, and pid_ is cleared so that kill()
        // cannot signal a reused pid. After a timeout pid_ stays set, and the next kill() ends the
        // daemon.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        ::poll(nullptr, 0, 10); // the daemon's start is waited on by looking again
    }
    return false;
}

void RealSpacenavd::kill() {
    // Without this check a pid of -1 would make ::kill signal every process the test may signal.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

bool RealSpacenavd::fakeX() {
    const std::string path = folder_ + "/x11/X0";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ::unlink(path.c_str());
    xListening_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // On failure the descriptor stays in xListening_ until releaseX() closes it.
    if (::bind(xListening_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(xListening_, 4) != 0) {
        return false;
    }
    // releaseX() leaves this true, so it is cleared before the new thread reads it.
    xStop_ = false;
    xThread_ = std::thread([this] {
        while (!xStop_) {
            pollfd p = {xListening_, POLLIN, 0};
            // The short timeout lets the thread notice xStop_ within about 20 ms.
            if (::poll(&p, 1, 20) > 0) {
                const int fd = ::accept4(xListening_, nullptr, nullptr, SOCK_CLOEXEC);
                std::lock_guard<std::mutex> lock(xMutex_);
                if (fd >= 0) {
                    // The connection is kept open but never read or answered, which leaves the
                    // client waiting for the server's reply.
                    xClients_.push_back(fd);
                }
            }
        }
    });
    return true;
}

bool RealSpacenavd::waitForXClient() const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        {
            // The lock is released before the sleep, so the accepting thread can add a client
            // meanwhile.
            std::lock_guard<std::mutex> lock(xMutex_);
            if (!xClients_.empty()) {
                return true;
            }
        }
        ::poll(nullptr, 0, 10);
    }
    return false;
}

void RealSpacenavd::releaseX() {
    // The thread is joined first, so no client can be added after the list is emptied. Calling
    // this again, or without fakeX(), does nothing further.
    xStop_ = true;
    if (xThread_.joinable()) {
        xThread_.join();
    }
    std::lock_guard<std::mutex> lock(xMutex_);
    for (int fd : xClients_) {
        ::close(fd);
    }
    xClients_.clear();
    if (xListening_ >= 0) {
        ::close(xListening_);
        xListening_ = -1;
        ::unlink((folder_ + "/x11/X0").c_str());
    }
}

std::string RealSpacenavd::log() const {
    return fileText(folder_ + "/log");
}

} // namespace tolvane::test

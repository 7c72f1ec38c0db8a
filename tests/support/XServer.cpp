/*
 * Forks a child that becomes Xvfb and learns through a pipe which display number the server chose.
 * start() returns once a whole line has arrived, so DISPLAY names a server that is up; on a
 * timeout or early end it stops the child and reports failure. stop() ends and reaps the child,
 * does nothing when none runs, and also serves the destructor.
 */
#include "tests/support/XServer.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qv::test {

XServer::~XServer() { stop(); }

bool XServer::start(std::string& error) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        error = std::string("fork: ") + std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no death signal would follow, so the child
        // checks and leaves.
        if (::getppid() != parent) ::_exit(127);
        ::close(fds[0]);
        // The copy survives exec, and a number of 3 or more keeps it clear of the dup2 calls onto
        // 0 to 2.
        const int writeFd = ::fcntl(fds[1], F_DUPFD, 3);  // without close-on-exec
        const std::string fdText = std::to_string(writeFd);
        const int devNull = ::open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            ::dup2(devNull, 0);
            if (std::getenv("QV_XVFB_VERBOSE") == nullptr) {
                ::dup2(devNull, 1);
                ::dup2(devNull, 2);
            }
        }
        ::execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                 "-noreset", "-dpi", "96", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    serverPid = pid;

    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
    // The number may come in pieces. If exec fails, the child's exit closes the last write end and
    // read returns 0.
    while (number.find('\n') == std::string::npos) {
        const int ready = ::poll(&pfd, 1, 20000);
        if (ready <= 0) break;
        char buf[32];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    const size_t end = number.find('\n');
    if (end == std::string::npos || end == 0) {
        error = "Xvfb did not report a display (is the xvfb package installed?)";
        stop();
        return false;
    }
    displayName = ":" + number.substr(0, end);
    ::setenv("DISPLAY", displayName.c_str(), 1);
    return true;
}

void XServer::stop() {
    if (serverPid <= 0) return;
    ::kill(serverPid, SIGTERM);
    int status = 0;
    while (::waitpid(serverPid, &status, 0) < 0 && errno == EINTR) {}
    serverPid = -1;
}

}  // namespace qv::test

#pragma once

// A D-Bus session bus of one test's own: a dbus-daemon started with a
// configuration written here, listening on a socket file in a folder of the
// test (a file, not an abstract name, so that a program in another network
// namespace reaches it too). It starts no services on demand: only what the
// test itself puts on the bus answers there. What the daemon says goes to
// dbus-daemon.log in its folder. Header-only.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace qv::test {

class PrivateSessionBus {
public:
    PrivateSessionBus() = default;
    ~PrivateSessionBus() { stop(); }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Starts the daemon with its socket in folder (kept short: socket paths
    // have a limit of 108 bytes); false with the reason when it does not come
    // up.
    bool start(const std::filesystem::path& folder, std::string& error) {
        std::filesystem::create_directories(folder);
        const std::filesystem::path socket = folder / "bus";
        if (socket.string().size() >= 100) {
            error = "socket path too long: " + socket.string();
            return false;
        }
        const std::filesystem::path config = folder / "session.conf";
        {
            std::ofstream out(config);
            out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig>\n"
                   "  <type>session</type>\n"
                   "  <listen>unix:path="
                << socket.string()
                << "</listen>\n"
                   "  <auth>EXTERNAL</auth>\n"
                   "  <policy context=\"default\">\n"
                   "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                   "    <allow eavesdrop=\"true\"/>\n"
                   "    <allow own=\"*\"/>\n"
                   "  </policy>\n"
                   "</busconfig>\n";
            if (!out) {
                error = "cannot write " + config.string();
                return false;
            }
        }

        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            error = std::string("pipe: ") + std::strerror(errno);
            return false;
        }
        const std::string configArgument = "--config-file=" + config.string();
        const std::string logFile = (folder / "dbus-daemon.log").string();
        const pid_t parent = ::getpid();
        daemonPid = ::fork();
        if (daemonPid < 0) {
            error = std::string("fork: ") + std::strerror(errno);
            ::close(fds[0]);
            ::close(fds[1]);
            return false;
        }
        if (daemonPid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(125);
            const int writeFd = ::fcntl(fds[1], F_DUPFD, 3);  // without close-on-exec
            const std::string printAddress = "--print-address=" + std::to_string(writeFd);
            const int devNull = ::open("/dev/null", O_RDWR);
            if (devNull >= 0) ::dup2(devNull, 0);
            const int output = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (output >= 0) {
                ::dup2(output, 1);
                ::dup2(output, 2);
            }
            ::execlp("dbus-daemon", "dbus-daemon", configArgument.c_str(), "--nofork", "--nosyslog",
                     printAddress.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);

        std::string text;
        pollfd pfd{fds[0], POLLIN, 0};
        while (text.find('\n') == std::string::npos) {
            if (::poll(&pfd, 1, 10000) <= 0) break;
            char buffer[256];
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
        const auto end = text.find('\n');
        if (end == std::string::npos || end == 0) {
            error = "dbus-daemon gave no address (is the dbus-daemon package installed?)";
            stop();
            return false;
        }
        busAddress = text.substr(0, end);
        return true;
    }

    void stop() {
        if (daemonPid <= 0) return;
        ::kill(daemonPid, SIGTERM);
        int status = 0;
        while (::waitpid(daemonPid, &status, 0) < 0 && errno == EINTR) {}
        daemonPid = -1;
    }

    // The address for DBUS_SESSION_BUS_ADDRESS.
    const std::string& address() const { return busAddress; }

private:
    pid_t daemonPid = -1;
    std::string busAddress;
};

}  // namespace qv::test

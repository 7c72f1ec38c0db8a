/*
 * Builds a network namespace and runs code or programs inside it, leaving the caller's own thread
 * where it was. The namespace is held by a descriptor; run() enters it on a temporary thread and
 * runProgram() in a forked child. The firewall methods are built on runProgram() with nft, and
 * setSysctl() on run().
 */
#include "tests/support/NetworkNamespace.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <net/if.h>
#include <sched.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qv::test {
namespace {

// Returns a name with a slash as it is, without checking that it exists, and an empty string when
// no folder has the program. The system folders come after PATH, so tools in sbin are found even
// when PATH lacks it.
std::string findProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::stringstream folders(std::string(path != nullptr ? path : "") + ":/usr/sbin:/sbin:/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty()) continue;
        const std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// Acts on the namespace of the calling thread, where a new loopback starts down. The flags are
// read first so that setting them keeps the others.
bool bringLoopbackUp() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
    up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    ::close(fd);
    return up;
}

}  // namespace

// The thread is joined before fd and failure are read, so they need no lock. An fd of -1 marks a
// failure on each path.
std::unique_ptr<NetworkNamespace> NetworkNamespace::create(std::string& whyNot) {
    int fd = -1;
    std::string failure;
    // unshare moves only the calling thread, so a short-lived thread makes
    // the namespace and hands out a descriptor that keeps it alive.
    std::thread maker([&] {
        if (::unshare(CLONE_NEWNET) != 0) {
            failure = std::string("unshare(CLONE_NEWNET) failed: ") + std::strerror(errno);
            return;
        }
        // The path must name the thread: /proc/self would give the namespace of the main thread,
        // which has not moved.
        fd = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            failure = std::string("cannot open the new namespace: ") + std::strerror(errno);
        } else if (!bringLoopbackUp()) {
            failure = std::string("cannot bring up its loopback: ") + std::strerror(errno);
            ::close(fd);
            fd = -1;
        }
    });
    maker.join();
    if (fd < 0) {
        whyNot = failure + " (network namespaces need root)";
        return nullptr;
    }
    return std::unique_ptr<NetworkNamespace>(new NetworkNamespace(fd));
}

NetworkNamespace::~NetworkNamespace() { ::close(namespaceFd); }

// An exception that leaves fn ends the process, because it would escape a thread; fn has to catch
// its own.
bool NetworkNamespace::run(const std::function<void()>& fn) const {
    bool entered = false;
    std::thread inside([&] {
        if (::setns(namespaceFd, CLONE_NEWNET) != 0) return;
        entered = true;
        fn();
    });
    inside.join();
    return entered;
}

int NetworkNamespace::runProgram(const std::vector<std::string>& argv, std::string* output) const {
    if (argv.empty()) return -1;
    // Looked up before the fork, as are the arguments built below, because allocating memory in
    // the child could deadlock on a lock held by another thread.
    const std::string program = findProgram(argv[0]);
    if (program.empty()) {
        if (output != nullptr) *output = argv[0] + ": not found";
        return -1;
    }
    std::vector<char*> arguments;
    for (const auto& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    int pipeFds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the program; the copies made by dup2
    // lose the flag and stay open.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return -1;
    }
    // A child that cannot enter the namespace exits with 126 and one that cannot start the program
    // with 127, so the caller sees these as exit statuses and not as -1.
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (::setns(namespaceFd, CLONE_NEWNET) != 0) ::_exit(126);
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::execv(program.c_str(), arguments.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The output is read to its end before waiting: a child that filled the pipe would block and
    // never exit. The end comes once no process holds the write end, which is why the parent
    // closed its copy.
    std::string text;
    char buffer[1024];
    for (;;) {
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (output != nullptr) *output = text;
    // A program killed by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool NetworkNamespace::prepareFirewall(std::string& whyNot) const {
    // Set only after both commands succeed, so a failed attempt is repeated on the next call.
    // Adding a table or chain that already exists is no error for nft.
    if (tableMade) return true;
    if (!programAvailable("nft")) {
        whyNot = "nftables (nft) is not installed";
        return false;
    }
    std::string output;
    if (runProgram({"nft", "add", "table", "inet", "qvtest"}, &output) != 0 ||
        runProgram(
            {"nft", "add", "chain", "inet", "qvtest", "input", "{ type filter hook input priority 0; policy accept; }"},
            &output) != 0) {
        whyNot = "nftables is unusable here: " + output;
        return false;
    }
    tableMade = true;
    return true;
}

bool NetworkNamespace::addInputRule(const std::string& rule, std::string* error) const {
    std::string output;
    // No shell is involved, so the rule goes as one argument and needs no quoting. When the
    // firewall cannot be prepared, output holds that reason instead of nft's message.
    if (!prepareFirewall(output) || runProgram({"nft", "add", "rule", "inet", "qvtest", "input", rule}, &output) != 0) {
        if (error != nullptr) *error = output;
        return false;
    }
    return true;
}

bool NetworkNamespace::setSysctl(const std::string& name, const std::string& value) const {
    bool written = false;
    run([&] {
        // /proc/sys/net shows the namespace of the thread that opens it.
        std::ofstream file("/proc/sys/" + name);
        file << value << '\n';
        // The stream buffers the value, so the kernel may refuse it only at this flush; the state
        // is checked after closing for that reason. If the thread cannot enter the namespace,
        // written stays false.
        file.close();
        written = static_cast<bool>(file);
    });
    return written;
}

bool programAvailable(const std::string& name) { return !findProgram(name).empty(); }

}  // namespace qv::test

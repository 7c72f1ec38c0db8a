#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv::test {

// A private network namespace for one test: its own loopback (brought up),
// routes, firewall and sysctls, so a test can drop packets, open ping
// sockets or bind well-known ports without touching the machine. The
// namespace has no name in the file system: it lives while this object (or
// a socket or thread inside it) does and vanishes with the test process,
// even one that crashes. Needs root (CAP_SYS_ADMIN and CAP_NET_ADMIN).
//
// Code runs inside through run() (a thread that enters the namespace);
// servers built there listen there, and their threads stay there.
class NetworkNamespace {
public:
    // A new namespace, or null with the reason in whyNot.
    static std::unique_ptr<NetworkNamespace> create(std::string& whyNot);
    ~NetworkNamespace();
    NetworkNamespace(const NetworkNamespace&) = delete;
    NetworkNamespace& operator=(const NetworkNamespace&) = delete;

    // Runs fn on a new thread inside the namespace and waits for it. False
    // (fn not run) when the thread could not enter.
    bool run(const std::function<void()>& fn) const;

    // Runs a program inside the namespace (looked up in PATH, /usr/sbin and
    // /sbin) and returns its exit status, -1 when it could not be run. Its
    // standard output and error go to output when given.
    int runProgram(const std::vector<std::string>& argv, std::string* output = nullptr) const;

    // Makes the namespace's nftables table with an input chain; false with
    // the reason when nftables is missing or unusable here. addInputRule
    // calls it when needed.
    bool prepareFirewall(std::string& whyNot) const;

    // Adds an nftables rule to the input hook of the namespace, for example
    // "tcp dport 9000 drop" or "ip daddr 127.0.0.2 icmp type echo-request drop".
    // False with nft's message in error when it fails.
    bool addInputRule(const std::string& rule, std::string* error = nullptr) const;

    // Writes a sysctl of the namespace, such as "net/ipv4/ping_group_range".
    bool setSysctl(const std::string& name, const std::string& value) const;

private:
    explicit NetworkNamespace(int fd) : namespaceFd(fd) {}

    int namespaceFd;
    mutable bool tableMade = false;
};

// True when the program can be found (for skipping tests that need it).
bool programAvailable(const std::string& name);

}  // namespace qv::test

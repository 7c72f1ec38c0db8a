#pragma once

// What another process's windows say, read the way a screen reader reads
// them: an accessibility bus of the test's own (a private D-Bus daemon with
// the AT-SPI registry on it), which a GTK program joins when its environment
// names the bus (programVariables), and AT-SPI's client library in this
// process. The native widgets' texts are there (labels, buttons, window
// titles); the custom-drawn controls are not. One per test program: the
// client library connects to the bus once. Header-only; the includer links
// atspi-2.

#include <atspi/atspi.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/PrivateSessionBus.h"

namespace qv::test {

class AccessibleTexts {
public:
    AccessibleTexts() = default;
    ~AccessibleTexts() { stop(); }
    AccessibleTexts(const AccessibleTexts&) = delete;
    AccessibleTexts& operator=(const AccessibleTexts&) = delete;

    // Starts the bus in folder (a short path: socket paths are limited) with
    // the registry on it, and connects this process to it; false with the
    // reason when any of it fails.
    bool start(const std::filesystem::path& folder, std::string& error) {
        if (!bus.start(folder, error)) return false;
        const char* registry = "/usr/libexec/at-spi2-registryd";
        if (::access(registry, X_OK) != 0) {
            error = std::string(registry) + " is missing (package at-spi2-core)";
            return false;
        }
        ::setenv("AT_SPI_BUS_ADDRESS", bus.address().c_str(), 1);
        const std::string log = (folder / "registryd.log").string();
        const pid_t parent = ::getpid();
        registryPid = ::fork();
        if (registryPid < 0) {
            error = std::string("fork: ") + std::strerror(errno);
            return false;
        }
        if (registryPid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(125);
            const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (output >= 0) {
                ::dup2(output, 1);
                ::dup2(output, 2);
            }
            ::execl(registry, registry, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (atspi_init() < 0) {
            error = "the AT-SPI client library did not start";
            return false;
        }
        connected = true;
        // The registry answers once it owns its name on the bus.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            AtspiAccessible* desktop = atspi_get_desktop(0);
            GError* failure = nullptr;
            atspi_accessible_get_child_count(desktop, &failure);
            g_object_unref(desktop);
            if (failure == nullptr) return true;
            g_error_free(failure);
            if (std::chrono::steady_clock::now() >= deadline) {
                error = "the AT-SPI registry does not answer (see " + log + ")";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    void stop() {
        if (connected) atspi_exit();
        connected = false;
        if (registryPid > 0) {
            ::kill(registryPid, SIGTERM);
            int status = 0;
            while (::waitpid(registryPid, &status, 0) < 0 && errno == EINTR) {}
            registryPid = -1;
        }
        bus.stop();
    }

    // The environment a program needs to join the bus.
    std::map<std::string, std::string> programVariables() const {
        return {{"AT_SPI_BUS_ADDRESS", bus.address()}, {"NO_AT_BRIDGE", "0"}};
    }

    // The texts of the labels in the window of process pid titled title, in
    // the order of the window's tree; nothing while the process shows no
    // such window.
    std::optional<std::vector<std::string>> labelsOf(pid_t pid, const std::string& title) {
        // The program's tree changes under us: nothing cached is trusted.
        while (g_main_context_iteration(nullptr, FALSE)) {}
        AtspiAccessible* desktop = atspi_get_desktop(0);
        atspi_accessible_clear_cache(desktop);
        std::optional<std::vector<std::string>> found;
        const int apps = atspi_accessible_get_child_count(desktop, nullptr);
        for (int a = 0; a < apps && !found; ++a) {
            AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, a, nullptr);
            if (app == nullptr) continue;
            if (static_cast<pid_t>(atspi_accessible_get_process_id(app, nullptr)) == pid) {
                const int windows = atspi_accessible_get_child_count(app, nullptr);
                for (int w = 0; w < windows && !found; ++w) {
                    AtspiAccessible* window = atspi_accessible_get_child_at_index(app, w, nullptr);
                    if (window == nullptr) continue;
                    if (nameOf(window) == title) {
                        std::vector<std::string> labels;
                        collectLabels(window, labels, 0);
                        found = labels;
                    }
                    g_object_unref(window);
                }
            }
            g_object_unref(app);
        }
        g_object_unref(desktop);
        return found;
    }

    // Waits until the process shows a window titled title; its labels then.
    std::optional<std::vector<std::string>> waitForLabels(pid_t pid, const std::string& title,
                                                          std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (auto labels = labelsOf(pid, title)) return labels;
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

private:
    static std::string nameOf(AtspiAccessible* accessible) {
        gchar* name = atspi_accessible_get_name(accessible, nullptr);
        std::string text = name != nullptr ? name : "";
        g_free(name);
        return text;
    }

    static void collectLabels(AtspiAccessible* accessible, std::vector<std::string>& out, int depth) {
        if (atspi_accessible_get_role(accessible, nullptr) == ATSPI_ROLE_LABEL) out.push_back(nameOf(accessible));
        if (depth > 32) return;
        const int children = atspi_accessible_get_child_count(accessible, nullptr);
        for (int i = 0; i < children; ++i) {
            AtspiAccessible* child = atspi_accessible_get_child_at_index(accessible, i, nullptr);
            if (child == nullptr) continue;
            collectLabels(child, out, depth + 1);
            g_object_unref(child);
        }
    }

    PrivateSessionBus bus;
    pid_t registryPid = -1;
    bool connected = false;
};

}  // namespace qv::test

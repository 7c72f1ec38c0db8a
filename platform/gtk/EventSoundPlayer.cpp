#include "platform/gtk/EventSoundPlayer.h"

#include <canberra.h>

#include <fstream>
#include <system_error>

namespace qv::platform {

EventSoundPlayer::EventSoundPlayer(std::string driverName, std::function<void()> failure)
    : driver(std::move(driverName)), onFailure(std::move(failure)) {}

EventSoundPlayer::~EventSoundPlayer() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
        pending.reset();
    }
    wake.notify_all();
    if (worker.joinable()) worker.join();
    if (context != nullptr) ca_context_destroy(context);
}

bool EventSoundPlayer::openContext() {
    if (context != nullptr) return true;
    if (openFailed) return false;
    if (ca_context_create(&context) != CA_SUCCESS) {
        context = nullptr;
        openFailed = true;
        return false;
    }
    const bool opened = (driver.empty() || ca_context_set_driver(context, driver.c_str()) == CA_SUCCESS) &&
                        ca_context_open(context) == CA_SUCCESS;
    if (!opened) {
        ca_context_destroy(context);
        context = nullptr;
        openFailed = true;
    }
    return opened;
}

bool EventSoundPlayer::play(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return false;
    if (!std::ifstream(file, std::ios::binary).good()) return false;
    if (!openContext()) return false;
    {
        std::lock_guard lock(mutex);
        if (!worker.joinable()) worker = std::thread([this] { run(); });
        // One sound at a time: an alarm while the last one plays adds nothing.
        if (!playing && !pending) pending = file;
    }
    wake.notify_all();
    return true;
}

void EventSoundPlayer::run() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || pending.has_value(); });
        if (stopping) return;
        const std::filesystem::path file = *pending;
        pending.reset();
        playing = true;
        lock.unlock();
        // Some drivers return at once and play on; others (ALSA) return when
        // the sound has ended. Either way this thread is the one that waits.
        const int result = ca_context_play(context, 0, CA_PROP_MEDIA_FILENAME, file.c_str(), CA_PROP_EVENT_DESCRIPTION,
                                           "Service outage", CA_PROP_CANBERRA_CACHE_CONTROL, "volatile", nullptr);
        if (result != CA_SUCCESS && onFailure) onFailure();
        lock.lock();
        playing = false;
    }
}

}  // namespace qv::platform

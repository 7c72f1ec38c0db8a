#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

typedef struct ca_context ca_context;

namespace qv::platform {

// Plays sound files through the desktop's event-sound library (libcanberra),
// which reaches PulseAudio, PipeWire or ALSA, whichever the desktop runs;
// wxSound on Linux only knows OSS. A play never waits for the sound: it is
// handed to the player's own thread, one sound at a time (a request while a
// sound still plays is dropped). Make and use a player on one thread; the
// failure callback runs on the player's thread.
class EventSoundPlayer {
public:
    // driver: a libcanberra driver name ("pulse", "alsa", ...); empty lets
    // the library choose. onFailure is called (on the player's thread) when a
    // handed-over sound could not be played after all.
    explicit EventSoundPlayer(std::string driver = {}, std::function<void()> onFailure = {});
    ~EventSoundPlayer();
    EventSoundPlayer(const EventSoundPlayer&) = delete;
    EventSoundPlayer& operator=(const EventSoundPlayer&) = delete;

    // False, with nothing played, when the file is not a readable regular
    // file or the sound service cannot be opened: the caller falls back to
    // the bell. True once the sound has been handed to the player's thread.
    bool play(const std::filesystem::path& file);

private:
    bool openContext();
    void run();

    std::string driver;
    std::function<void()> onFailure;
    ca_context* context = nullptr;  // opened on first play; thread-safe in the library
    bool openFailed = false;

    std::mutex mutex;  // guards the three members below
    std::condition_variable wake;
    std::optional<std::filesystem::path> pending;
    bool playing = false;
    bool stopping = false;
    std::thread worker;  // started on first play
};

}  // namespace qv::platform

#include "ui/windows/time_texts.h"

#include <ctime>
#include <limits>

#include "core/Translator.h"

static_assert(sizeof(std::time_t) == sizeof(std::int64_t), "Unix seconds are 64-bit and so is time_t here");

wxString formatClockTime(std::int64_t unixSeconds) {
    if (unixSeconds == 0) return "--";
    const std::time_t instant = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (localtime_r(&instant, &local) == nullptr) return wxString();
    char buffer[32];
    if (std::strftime(buffer, sizeof buffer, "%H:%M:%S", &local) == 0) return wxString();
    return wxString::FromUTF8(buffer);
}

wxString formatTimeAgo(std::int64_t unixSeconds, std::int64_t nowSeconds) {
    if (unixSeconds == 0) return Translator::instance().translateWx("stats.never_seen");
    std::int64_t seconds = 0;
    if (__builtin_sub_overflow(nowSeconds, unixSeconds, &seconds)) {
        // Only instants at the far ends of the 64-bit range get here: one
        // far in the past is very long ago, one far in the future is not yet.
        seconds = unixSeconds < 0 ? std::numeric_limits<std::int64_t>::max() : 0;
    }
    if (seconds < 60) return "< 1 min ago";
    if (seconds < 3600) return wxString::Format("%lld min ago", static_cast<long long>(seconds / 60));
    if (seconds < 86400) return wxString::Format("%lld h ago", static_cast<long long>(seconds / 3600));
    return wxString::Format("%lld days ago", static_cast<long long>(seconds / 86400));
}

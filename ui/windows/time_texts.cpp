#include "ui/windows/time_texts.h"

#include <limits>

#include "core/Translator.h"
#include "ui/toolkit/text_functions.h"

wxString formatClockTime(std::int64_t unixSeconds) {
    if (unixSeconds == 0) return "--";
    return qv::formatLocalTime(unixSeconds, "%H:%M:%S");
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

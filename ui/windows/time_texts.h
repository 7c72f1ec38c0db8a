#pragma once

#include <cstdint>

#include <wx/string.h>

// The times the statistics window shows. Both read the local time zone;
// GUI thread only (the never-seen text comes from the Translator).

// The local time of day of an instant (Unix seconds) as "HH:MM:SS"; "--" for
// 0, which stands for never, and empty for an instant the system cannot turn
// into a local time.
wxString formatClockTime(std::int64_t unixSeconds);

// How long before nowSeconds an instant lies, in fixed English: "< 1 min ago"
// under a minute (an instant in the future included), then whole minutes,
// hours and days ("5 min ago", "3 h ago", "2 days ago"). An instant of 0 gives
// the translated never-seen text.
wxString formatTimeAgo(std::int64_t unixSeconds, std::int64_t nowSeconds);

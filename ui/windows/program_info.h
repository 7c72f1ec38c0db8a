#pragma once

namespace qv {

// The version text the about box shows.
inline constexpr const char* programVersion = "1.9.1 DEBUG";

// The address of the program's own web page, which the about box links to.
inline constexpr const char* programWebsiteUrl = "https://quorvantile.example.org/";

}  // namespace qv

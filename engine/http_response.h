#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ProbeResult.h"

// Classifies a raw HTTP response by the code of its status line: below 400
// Available, 400..499 Refused, 500 and above Error, each with elapsedMs and
// details "HTTP:<code>". An empty or unparsable response is Error with
// latency -1 (details "HTTP:error" when the code is not a 32-bit number).
ProbeResult classifyHttpResponse(const std::string& response, std::int64_t elapsedMs);

// How much of a response the probes keep in memory; only the status line
// matters, the rest is read and dropped.
inline constexpr std::size_t kMaxKeptResponseBytes = 64 * 1024;

// Appends a received chunk to response, keeping at most the first
// kMaxKeptResponseBytes bytes.
void appendResponseChunk(std::string& response, std::string_view chunk);

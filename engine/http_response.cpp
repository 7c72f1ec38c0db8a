#include "engine/http_response.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace {

ProbeResult unparsable(std::string details = {}) {
    ProbeResult result;
    result.status = ProbeStatus::Error;
    result.latencyMs = -1;
    result.details = std::move(details);
    return result;
}

// strtol's reading of the code text (leading white space and a sign allowed,
// trailing characters ignored), refusing anything outside 32 bits: long is
// 64 bits here, so its own overflow check is not enough.
bool parseStatusCode(const std::string& codeText, std::int32_t& code) {
    const char* begin = codeText.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE) return false;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    code = static_cast<std::int32_t>(value);
    return true;
}

}  // namespace

ProbeResult classifyHttpResponse(const std::string& response, std::int64_t elapsedMs) {
    if (response.empty()) return unparsable();

    std::size_t lineEnd = response.find("\r\n");
    if (lineEnd == std::string::npos) lineEnd = response.find('\n');
    if (lineEnd == std::string::npos) return unparsable();
    const std::string_view statusLine(response.data(), lineEnd);

    const std::size_t firstBlank = statusLine.find(' ');
    if (firstBlank == std::string_view::npos) return unparsable();
    const std::size_t codeStart = firstBlank + 1;
    std::size_t codeEnd = statusLine.find(' ', codeStart);
    if (codeEnd == std::string_view::npos) codeEnd = statusLine.size();

    std::int32_t code = 0;
    if (!parseStatusCode(std::string(statusLine.substr(codeStart, codeEnd - codeStart)), code)) {
        return unparsable("HTTP:error");
    }

    ProbeResult result;
    result.latencyMs = elapsedMs;
    result.details = "HTTP:" + std::to_string(code);
    if (code >= 500) {
        result.status = ProbeStatus::Error;
    } else if (code >= 400) {
        result.status = ProbeStatus::Refused;
    } else {
        result.status = ProbeStatus::Available;
    }
    return result;
}

void appendResponseChunk(std::string& response, std::string_view chunk) {
    if (response.size() >= kMaxKeptResponseBytes) return;
    response.append(chunk.substr(0, kMaxKeptResponseBytes - response.size()));
}

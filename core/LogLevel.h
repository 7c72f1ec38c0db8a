#pragma once

// Severity of a log line. Any other value may be passed as well (it is
// tagged "[LOG]" and printed without colour).
enum class LogLevel : int { Debug = 0, Info = 1, Warn = 2, Error = 3 };

#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/Configuration.h"
#include "core/Service.h"
#include "core/Target.h"

// The JSON configuration file: one object with "services", "targets" and
// "version" (always 1), keys in byte order, two-space indentation, texts as
// UTF-8 without escapes and no line end after the closing brace. Paths are
// UTF-8 (narrow) text. Both functions throw a std::exception on any failure,
// its message ready to show; nothing is logged. Any thread.

// Writes the file. The text is built whole first (a text that is not valid
// UTF-8 throws the JSON library's type error before the disk is touched), then
// it replaces the file atomically: a failed save leaves whatever was there.
// Failures: "Cannot open file for writing: <path>" when the file cannot be
// made there, "Write error while saving: <path>" when it cannot be written.
void saveConfiguration(const std::string& path, const std::vector<Service>& services,
                       const std::vector<Target>& targets);

// Reads and checks the file; nothing is returned unless every record passes.
// Failures: "Cannot open file: <path>", "JSON parse error: <why>" (also for a
// file larger than kMaxConfigurationBytes), "Unsupported or missing version
// field in configuration file.", the model's own messages and the JSON
// library's type and key errors.
Configuration loadConfiguration(const std::string& path);

// The largest file loadConfiguration reads: room for more than ten thousand
// targets, while a file of any size from elsewhere cannot exhaust memory.
inline constexpr std::size_t kMaxConfigurationBytes = 16 * 1024 * 1024;

#pragma once

#include <string>

// The program's private per-user temporary folder (mode 0700, owned by this
// user, created when missing). Never throws: when the folder is refused or
// cannot be made, the path is still returned and opening a file in it fails.
std::string getTempDir();

// getTempDir() + "/quorvantile.log": the file the log sink appends to and
// the log viewer follows.
std::string getLogFilePath();

#pragma once

#include <string>

// The program's private per-user temporary folder (mode 0700, owned by this
// user, created when missing). Never throws: when the folder is refused or
// cannot be made, the path is still returned and opening a file in it fails.
std::string getTempDir();

// The folder of the log: the user's state folder of the program
// ($XDG_STATE_HOME/quorvantile, else ~/.local/state/quorvantile), mode 0700,
// owned by this user, created with its parents when missing. Never throws:
// when the folder is refused or cannot be made, the path is still returned
// and opening a file in it fails.
std::string getLogDir();

// getLogDir() + "/quorvantile.log": the file the log sink appends to and the
// log viewer follows. A full one is set aside beside it as
// "quorvantile.log.1".
std::string getLogFilePath();

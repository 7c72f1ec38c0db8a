#include "core/log_paths.h"

#include <system_error>

#include "platform/user_folders.h"

std::string getTempDir() {
    std::error_code ec;
    return qv::platform::privateTempDir(ec).string();
}

std::string getLogDir() {
    std::error_code ec;
    return qv::platform::userStateDir(ec).string();
}

std::string getLogFilePath() { return getLogDir() + "/quorvantile.log"; }

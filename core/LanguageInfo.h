#pragma once

#include <string>

// One loaded language file, as the language menu lists it.
struct LanguageInfo {
    std::string code;      // the file name without its extension ("de")
    std::string name;      // the file's "_language_name" text, else the code
    std::string fileName;  // the file name with its extension ("de.lng")
};

#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <wx/string.h>

#include "core/LanguageInfo.h"

// The process-wide table of languages and their texts. A text is looked up by
// a dotted key ("menu.add_host") in the current language, then in "en", and
// shows as the key itself when neither has it, so the program runs without
// any language file. Texts with arguments go through translateFormat
// (core/translate_format.h), never through a printf of their own.
//
// No lock: every call, reads included, belongs to the GUI thread.
class Translator {
public:
    // Key to text. The comparator finds C-string keys without a copy.
    using TextMap = std::map<std::string, std::string, std::less<>>;

    // The program's one translator, created on first use.
    static Translator& instance();

    // An empty translator with "en" selected; tests make their own.
    Translator() = default;
    Translator(const Translator&) = delete;
    Translator& operator=(const Translator&) = delete;

    // Forgets every loaded language, then loads each ".lng" file (extension in
    // any case) directly in folder. The current code is kept even when its
    // file is gone. A missing folder loads nothing; an error while the folder
    // is listed is logged and keeps the files read before it.
    void loadLanguages(const std::filesystem::path& folder);

    // Reads one language file into entries (later lines win). True when the
    // map then holds at least one entry; an unreadable file gives false.
    static bool parseLanguageFile(const std::filesystem::path& file, TextMap& entries);

    // Selects a loaded language and then calls the listener, also when the
    // code is already current. A code that is not loaded returns false and
    // changes nothing.
    bool setLanguage(const std::string& code);

    // The text of key (not null) in the current language, else in "en", else
    // the key. An empty text is a text: it is returned as it is.
    std::string translate(const char* key) const;
    // translate, decoded from UTF-8.
    wxString translateWx(const char* key) const;

    std::string currentLanguage() const;
    // Sorted by code.
    const std::vector<LanguageInfo>& languages() const;

    // Replaces the single listener called after a successful setLanguage; an
    // empty function removes it.
    void setLanguageChangedListener(std::function<void()> listener);

    // The text of key in the language code without any fallback; null when
    // that language is not loaded or lacks the key. The pointer lives until
    // the next loadLanguages.
    const std::string* findText(const std::string& code, const char* key) const;

private:
    std::vector<LanguageInfo> languageList;  // what languages() hands out
    std::string currentCode = "en";          // what currentLanguage() answers
    std::map<std::string, TextMap, std::less<>> translations;
    std::function<void()> languageChanged;
};

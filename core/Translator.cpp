#include "core/Translator.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string_view>
#include <system_error>

#include "core/Logger.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t";
constexpr const char* kEnglish = "en";

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(kBlanks);
    // Needed for text made of blanks alone: substr would throw for a start of npos.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kBlanks);
    return std::string(text.substr(first, last - first + 1));
}

// "\n" becomes a line feed and "\t" a tab; every other backslash is itself,
// so a Windows path needs no doubling.
std::string unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end fails the i + 1 test and is copied. The four characters a,
        // backslash, n, b become three: a, line feed, b.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 't')) {
            out += text[i + 1] == 'n' ? '\n' : '\t';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool hasLanguageExtension(const fs::path& file) {
    std::string extension = file.extension().string();
    // The cast to unsigned char matters: tolower is undefined for negative values, which bytes
    // above 0x7F have where char is signed.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".lng";
}

void logListingError(const fs::path& folder, const std::error_code& error) {
    globalLogger.log(LogLevel::Warn, "Cannot list the language folder '%s': %s", folder.string().c_str(),
                     error.message().c_str());
}

// The language files directly in folder, ordered by file name. The order
// only matters where two names differ in the case of their extension alone
// ("de.lng", "de.LNG"): the later name's file is the language of that code.
std::vector<fs::path> languageFilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) {
        logListingError(folder, error);
        return files;
    }
    // When increment fails, the iterator becomes the end iterator, so the loop stops and the error
    // is reported once after it.
    for (; it != fs::directory_iterator(); it.increment(error)) {
        // A separate error code: an entry whose type cannot be read is merely skipped and does not
        // count as a failure of the listing.
        std::error_code typeError;
        if (it->is_regular_file(typeError) && hasLanguageExtension(it->path())) files.push_back(it->path());
    }
    if (error) logListingError(folder, error);
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    return files;
}

}  // namespace

Translator& Translator::instance() {
    static Translator translator;
    return translator;
}

void Translator::loadLanguages(const fs::path& folder) {
    languageList.clear();
    translations.clear();

    std::error_code error;
    const bool exists = fs::exists(folder, error);
    if (error) logListingError(folder, error);
    if (!exists) return;

    for (const fs::path& file : languageFilesIn(folder)) {
        TextMap entries;
        if (!parseLanguageFile(file, entries)) continue;

        LanguageInfo info;
        info.code = file.stem().string();
        const auto name = entries.find("_language_name");
        info.name = name != entries.end() ? name->second : info.code;
        info.fileName = file.filename().string();

        const auto held = std::find_if(languageList.begin(), languageList.end(),
                                       [&](const LanguageInfo& other) { return other.code == info.code; });
        if (held != languageList.end()) {
            *held = info;
        } else {
            languageList.push_back(info);
        }
        translations[info.code] = std::move(entries);
    }
    std::sort(languageList.begin(), languageList.end(),
              [](const LanguageInfo& a, const LanguageInfo& b) { return a.code < b.code; });
}

bool Translator::parseLanguageFile(const fs::path& file, TextMap& entries) {
    // Binary mode delivers the line ends unchanged on every platform; the '\r' of a CRLF file is
    // removed by hand below.
    std::ifstream in(file, std::ios::in | std::ios::binary);
    if (!in) return false;

    std::string line;
    while (std::getline(in, line)) {
        // Has to precede the comment test and the split: the mark would otherwise hide a '#' on
        // the first line or become part of the first key.
        if (line.starts_with(kByteOrderMark)) line.erase(0, kByteOrderMark.size());
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A comment sign counts only in the first column, because the line is not trimmed yet.
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;

        // The first '=' splits the line, so a text may contain more of them: "a = b=c" gives the
        // key "a" and the text "b=c".
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string_view view(line);
        std::string key = trimmed(view.substr(0, equals));
        // Trimming before unescaping keeps a tab or line feed written as an escape at either end
        // of the text; the other order would strip such a tab.
        entries[std::move(key)] = unescaped(trimmed(view.substr(equals + 1)));
    }
    return !entries.empty();
}

bool Translator::setLanguage(const std::string& code) {
    if (translations.find(code) == translations.end()) return false;
    currentCode = code;
    // A copy, so that a listener may replace itself while it runs.
    if (const std::function<void()> listener = languageChanged) listener();
    return true;
}

std::string Translator::translate(const char* key) const {
    if (const std::string* text = findText(currentCode, key)) return *text;
    if (currentCode != kEnglish) {
        if (const std::string* text = findText(kEnglish, key)) return *text;
    }
    return key;
}

wxString Translator::translateWx(const char* key) const {
    const std::string text = translate(key);
    return wxString::FromUTF8(text.data(), text.size());
}

std::string Translator::currentLanguage() const { return currentCode; }

const std::vector<LanguageInfo>& Translator::languages() const { return languageList; }

void Translator::setLanguageChangedListener(std::function<void()> listener) { languageChanged = std::move(listener); }

const std::string* Translator::findText(const std::string& code, const char* key) const {
    const auto language = translations.find(code);
    if (language == translations.end()) return nullptr;
    const auto text = language->second.find(std::string_view(key));
    return text != language->second.end() ? &text->second : nullptr;
}

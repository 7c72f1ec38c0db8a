/*
 * Checks language files from the single line up to the lookup of a text. parseLanguageFile turns a
 * file into keys and texts, loadLanguages collects the files of one folder, setLanguage picks one
 * by code, and translate looks a key up in that language, then in English, and at last returns the
 * key itself. Loading must come before switching, because a code that was not loaded is refused,
 * English included. Apart from the last test, the Translator is a local or fixture object, so no
 * language choice carries over between tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ILoggerSink.h"
#include "core/Logger.h"
#include "core/Translator.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using qv::test::makeTempDir;
using qv::test::writeFile;
using TextMap = Translator::TextMap;

namespace {

// Keeps warnings only, so the number of entries is the number of warnings.
class RecordingSink : public ILoggerSink {
public:
    void write(LogLevel level, const std::string& line) override {
        if (level == LogLevel::Warn) warnings.push_back(line);
    }
    std::vector<std::string> warnings;
};

// Runs the parser on the given bytes through a real file. The entries are returned and the
// parser's own verdict goes to yielded, which may be null when a caller does not want it.
TextMap parse(const std::string& content, bool* yielded = nullptr) {
    const fs::path file = makeTempDir("parse") / "xx.lng";
    writeFile(file, content);
    TextMap entries;
    const bool result = Translator::parseLanguageFile(file, entries);
    if (yielded) *yielded = result;
    return entries;
}

}  // namespace

// A line is split at its first equals sign, both halves are trimmed, and only then are escapes
// expanded; that order is why a text of just \t survives as a tab. A backslash that starts no
// escape stays, so x\\n in a file becomes x, one backslash and a line break. Literals are cut in
// two where a hex digit follows a \x escape, such as the a of a=1, since it would otherwise join
// the escape.
TEST(TranslatorFile, LinesYieldTheirEntries) {
    const struct {
        const char* name;
        std::string content;
        TextMap expected;
    } cases[] = {
        {"plain", "a=b\n", {{"a", "b"}}},
        {"no final line end", "a=b", {{"a", "b"}}},
        {"trimmed, inner equals and blanks kept", "  key \t=  some = text  here \t\n", {{"key", "some = text  here"}}},
        {"windows line ends", "a=1\r\nb=2\r\n", {{"a", "1"}, {"b", "2"}}},
        {"only one carriage return dropped", "a=v\r\r\n", {{"a", "v\r"}}},
        {"byte order mark on the first line",
         "\xEF\xBB\xBF"
         "a=1\nb=2\n",
         {{"a", "1"}, {"b", "2"}}},
        {"byte order mark on a later line",
         "a=1\n\xEF\xBB\xBF"
         "b=2\n",
         {{"a", "1"}, {"b", "2"}}},
        {"byte order mark before a comment", "\xEF\xBB\xBF# note=1\nb=2\n", {{"b", "2"}}},
        {"comments in the first column only", "#a=1\n;b=2\n #c=3\n\t;d=4\n", {{"#c", "3"}, {";d", "4"}}},
        {"line without equals skipped", "nothing here\na=1\n", {{"a", "1"}}},
        {"later line wins", "a=1\nb=2\na=3\n", {{"a", "3"}, {"b", "2"}}},
        {"escapes", "a=one\\ntwo\\tthree\n", {{"a", "one\ntwo\tthree"}}},
        {"windows path stays", "p=C:\\Program Files\\Quorvantile\\\n", {{"p", "C:\\Program Files\\Quorvantile\\"}}},
        {"backslash before an escape", "a=x\\\\n\n", {{"a", "x\\\n"}}},
        {"escape is not trimmed away", "a=\\t\n", {{"a", "\t"}}},
        {"empty text is an entry", "a=\n", {{"a", ""}}},
        {"empty key is an entry", "=v\n", {{"", "v"}}},
        {"keys keep their case", "Key=1\nkey=2\n", {{"Key", "1"}, {"key", "2"}}},
        {"utf-8 bytes pass through",
         "a=\xC3\x9C"
         "berwachung\n",
         {{"a",
           "\xC3\x9C"
           "berwachung"}}},
    };
    for (const auto& c : cases) {
        bool yielded = false;
        EXPECT_EQ(parse(c.content, &yielded), c.expected) << c.name;
        EXPECT_TRUE(yielded) << c.name;
    }
}

// The return value says whether an entry was found, so a readable file with only comments, blank
// lines, a byte order mark or text without an equals sign gives false, just like a missing file or
// a folder.
TEST(TranslatorFile, FilesWithoutEntriesYieldNothing) {
    for (const std::string content : {"", "\n\n", "# a=1\n; b=2\r\n", "\xEF\xBB\xBF\r\n", "no equals\n   \n"}) {
        bool yielded = true;
        EXPECT_TRUE(parse(content, &yielded).empty()) << content;
        EXPECT_FALSE(yielded) << content;
    }
    TextMap entries;
    EXPECT_FALSE(Translator::parseLanguageFile(makeTempDir() / "missing.lng", entries));
    EXPECT_FALSE(Translator::parseLanguageFile(makeTempDir(), entries));  // a folder
    EXPECT_TRUE(entries.empty());
}

// The code is the file name without its extension, whose case does not matter. The display name
// comes from the _language_name entry: when that is absent the code stands in (nl), but an empty
// one stays empty (xx).
TEST(TranslatorFolder, ListsLanguageFilesSortedByCode) {
    const fs::path dir = makeTempDir("lang");
    writeFile(dir / "fr.lng",
              "_language_name=Fran\xC3\xA7"
              "ais\nk=fr\n");
    writeFile(dir / "en.lng", "_language_name=English\nk=en\n");
    writeFile(dir / "de.LNG", "_language_name=Deutsch\nk=de\n");
    writeFile(dir / "nl.Lng", "k=nl\n");                        // no display name
    writeFile(dir / "xx.lng", "_language_name=\nk=xx\n");       // an empty display name
    writeFile(dir / "comments.lng", "# only\n; comments\n\n");  // no entry: not a language
    writeFile(dir / "readme.txt", "k=txt\n");
    writeFile(dir / "it.lng.bak", "k=bak\n");
    writeFile(dir / "sub" / "es.lng", "k=es\n");  // sub-folders are not walked
    fs::create_directory(dir / "pt.lng");         // a folder with the extension

    Translator translator;
    translator.loadLanguages(dir);

    const struct {
        const char* code;
        const char* name;
        const char* fileName;
    } expected[] = {{"de", "Deutsch", "de.LNG"},
                    {"en", "English", "en.lng"},
                    {"fr",
                     "Fran\xC3\xA7"
                     "ais",
                     "fr.lng"},
                    {"nl", "nl", "nl.Lng"},
                    {"xx", "", "xx.lng"}};
    const std::vector<LanguageInfo>& languages = translator.languages();
    ASSERT_EQ(languages.size(), std::size(expected));
    for (std::size_t i = 0; i < languages.size(); ++i) {
        EXPECT_EQ(languages[i].code, expected[i].code);
        EXPECT_EQ(languages[i].name, expected[i].name);
        EXPECT_EQ(languages[i].fileName, expected[i].fileName);
        ASSERT_TRUE(translator.setLanguage(expected[i].code));
        EXPECT_EQ(translator.translate("k"), expected[i].code);
    }
    for (const char* code : {"comments", "readme", "it", "es", "pt"})
        EXPECT_FALSE(translator.setLanguage(code)) << code;
}

// Both names give the code de, and the two files are not merged: de.lng wins, and the key found
// only in de.LNG comes back untranslated. The setup needs a file system that tells upper from
// lower case.
TEST(TranslatorFolder, ExtensionsDifferingInCaseGiveOneLanguage) {
    const fs::path dir = makeTempDir("lang");
    writeFile(dir / "de.LNG", "_language_name=Upper\nk=upper\nonly=upper\n");
    writeFile(dir / "de.lng", "_language_name=Lower\nk=lower\n");

    Translator translator;
    translator.loadLanguages(dir);
    ASSERT_EQ(translator.languages().size(), 1u);
    EXPECT_EQ(translator.languages()[0].fileName, "de.lng");
    EXPECT_EQ(translator.languages()[0].name, "Lower");
    ASSERT_TRUE(translator.setLanguage("de"));
    EXPECT_EQ(translator.translate("k"), "lower");
    EXPECT_EQ(translator.translate("only"), "only");
}

// The current code is en from the start even if no English file was loaded, so it does not prove
// that the language is there; setLanguage("en") still fails.
TEST(TranslatorFolder, MissingFolderLoadsNothingAndKeysShowThemselves) {
    Translator translator;
    translator.loadLanguages(makeTempDir() / "lang");
    EXPECT_TRUE(translator.languages().empty());
    EXPECT_EQ(translator.currentLanguage(), "en");
    EXPECT_EQ(translator.translate("menu.add_host"), "menu.add_host");
    EXPECT_FALSE(translator.setLanguage("en"));
}

TEST(TranslatorFolder, ErrorsWhileListingAreCaughtAndLoadNothing) {
    const fs::path dir = makeTempDir("broken");
    writeFile(dir / "plain-file", "k=v\n");
    // The two links point at each other, so following either one never ends and the system gives
    // up with an error.
    fs::create_symlink(dir / "loop-b", dir / "loop-a");
    fs::create_symlink(dir / "loop-a", dir / "loop-b");

    const auto sink = std::make_shared<RecordingSink>();
    globalLogger.addSink(sink);

    Translator translator;
    // The reasons are the system's own error texts as Linux words them. The standard filesystem
    // library reports a path below a plain file as not found, so that case is passed over like a
    // missing folder.
    const struct {
        fs::path folder;
        const char* reason;  // empty: passed over silently
    } cases[] = {
        {dir / "plain-file", "Not a directory"},
        {dir / "loop-a", "Too many levels of symbolic links"},
        {fs::path(std::string(300, 'x')), "File name too long"},
        {dir / "plain-file" / "lang", ""},  // cannot exist: as good as missing
    };
    for (const auto& c : cases) {
        sink->warnings.clear();
        EXPECT_NO_THROW(translator.loadLanguages(c.folder)) << c.folder;
        EXPECT_TRUE(translator.languages().empty()) << c.folder;
        if (*c.reason == '\0') {
            EXPECT_TRUE(sink->warnings.empty()) << c.folder;
            continue;
        }
        ASSERT_EQ(sink->warnings.size(), 1u) << c.folder;
        const std::string expected = "[WARN] Cannot list the language folder '" + c.folder.string() + "': " + c.reason;
        EXPECT_NE(sink->warnings[0].find(expected), std::string::npos) << sink->warnings[0];
    }
}

// The second folder has no German. The chosen code stays de all the same, and lookups fall through
// to the new English texts; de.only has no English text and shows its key. Choosing de again
// fails, because only loaded languages can be chosen.
TEST(TranslatorFolder, ReloadingForgetsEarlierLanguagesButKeepsTheCode) {
    const fs::path first = makeTempDir("lang");
    writeFile(first / "en.lng", "k=english\n");
    writeFile(first / "de.lng", "k=deutsch\nde.only=ja\n");
    const fs::path second = makeTempDir("lang");
    writeFile(second / "en.lng", "k=english 2\n");

    Translator translator;
    translator.loadLanguages(first);
    ASSERT_TRUE(translator.setLanguage("de"));
    translator.loadLanguages(second);

    ASSERT_EQ(translator.languages().size(), 1u);
    EXPECT_EQ(translator.currentLanguage(), "de");
    EXPECT_EQ(translator.translate("k"), "english 2");
    EXPECT_EQ(translator.translate("de.only"), "de.only");
    EXPECT_FALSE(translator.setLanguage("de"));
}

class TranslatorLookup : public testing::Test {
protected:
    void SetUp() override {
        const fs::path dir = makeTempDir("lang");
        writeFile(dir / "en.lng", "both=Both EN\nen.only=Only EN\nempty.de=Not empty\n");
        writeFile(dir / "de.lng", "both=Beide DE\nde.only=Nur DE\nempty.de=\n");
        translator.loadLanguages(dir);
    }
    Translator translator;
};

// An empty German text counts as found and ends the search, so empty.de does not give the English
// text. English has no fallback to German, and keys are compared with their case, which is why
// Both is returned as it is.
TEST_F(TranslatorLookup, FallsBackToEnglishThenToTheKey) {
    const struct {
        const char* language;
        const char* key;
        const char* text;
    } cases[] = {
        {"en", "both", "Both EN"},    {"en", "de.only", "de.only"}, {"en", "missing", "missing"},
        {"de", "both", "Beide DE"},   {"de", "de.only", "Nur DE"},  {"de", "en.only", "Only EN"},
        {"de", "missing", "missing"}, {"de", "empty.de", ""},       {"de", "Both", "Both"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(translator.setLanguage(c.language));
        EXPECT_EQ(translator.translate(c.key), c.text) << c.language << " " << c.key;
    }
}

TEST_F(TranslatorLookup, UnknownCodeKeepsTheLanguage) {
    ASSERT_TRUE(translator.setLanguage("de"));
    EXPECT_FALSE(translator.setLanguage("fr"));
    // Codes are case-sensitive, though the extension of their files is not.
    EXPECT_FALSE(translator.setLanguage("DE"));
    EXPECT_EQ(translator.currentLanguage(), "de");
    EXPECT_EQ(translator.translate("both"), "Beide DE");
}

TEST_F(TranslatorLookup, ListenerIsCalledOnlyAfterASuccessfulSwitch) {
    int calls = 0;
    std::string seen;
    // Reading the language from inside the call shows that the switch is complete before the
    // listener is told. Choosing the current language again also triggers a call, a refused code
    // does not, and a new listener replaces the old one.
    translator.setLanguageChangedListener([&] {
        ++calls;
        seen = translator.currentLanguage();
    });

    EXPECT_TRUE(translator.setLanguage("de"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, "de");
    EXPECT_TRUE(translator.setLanguage("de"));  // the current one again
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(translator.setLanguage("fr"));
    EXPECT_EQ(calls, 2);

    int otherCalls = 0;
    translator.setLanguageChangedListener([&] { ++otherCalls; });
    EXPECT_TRUE(translator.setLanguage("en"));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(otherCalls, 1);

    // An empty function removes the listener, and switching must still work without one.
    translator.setLanguageChangedListener({});
    EXPECT_TRUE(translator.setLanguage("de"));
    EXPECT_EQ(otherCalls, 1);
    EXPECT_EQ(translator.currentLanguage(), "de");
}

// Removing the listener from inside itself drops the stored function. setLanguage has to call a
// copy, or the captured string would be gone when it is read after the removal.
TEST_F(TranslatorLookup, ListenerMayRemoveItselfWhileItRuns) {
    int calls = 0;
    std::string captured = "kept alive by the copy being called";
    translator.setLanguageChangedListener([&, captured] {
        ++calls;
        translator.setLanguageChangedListener({});
        EXPECT_EQ(captured, "kept alive by the copy being called");
    });
    EXPECT_TRUE(translator.setLanguage("de"));
    EXPECT_TRUE(translator.setLanguage("en"));
    EXPECT_EQ(calls, 1);
}

TEST(TranslatorWx, DecodesUtf8) {
    const fs::path dir = makeTempDir("lang");
    writeFile(dir / "en.lng",
              "title=\xC3\x9C"
              "berwachung \xE2\x9C\x93\nplain=Scan now\nbad=ab\xFF\n");
    Translator translator;
    translator.loadLanguages(dir);
    EXPECT_EQ(translator.translateWx("title"), wxString(L"\u00DCberwachung \u2713"));
    EXPECT_EQ(translator.translateWx("plain"), wxString("Scan now"));
    EXPECT_EQ(translator.translateWx("missing.key"), wxString("missing.key"));
    // Not UTF-8: handed to the decoder as it is, which must not assert.
    EXPECT_EQ(translator.translateWx("bad"), wxString::FromUTF8("ab\xFF"));
}

// The shared object is still in its starting language because no other test in this file touches
// it; a test that switched it would have to switch it back.
TEST(TranslatorInstance, IsOneObjectStartingInEnglish) {
    Translator& translator = Translator::instance();
    EXPECT_EQ(&translator, &Translator::instance());
    EXPECT_EQ(translator.currentLanguage(), "en");
}

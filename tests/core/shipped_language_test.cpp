// The language files shipped in lang/: English and German are complete, every
// text with arguments fits what its caller passes and keeps the English
// placeholders, and no file holds a key the program does not use.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/Translator.h"
#include "core/translate_format.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using qv::FormatArg;

namespace {

// Sample arguments, one per kind a caller passes.
const std::string kText = "sample-text";
// The values matter less than their types: a language text is accepted or refused by the kind of
// each argument. The 64-bit samples do not fit into 32 bits.
constexpr std::int32_t kInt = 42;
constexpr std::int64_t kInt64 = 1234567890123;
constexpr std::uint16_t kPort = 8080;
constexpr std::uint64_t kCount = 18446744073709551615ULL;
constexpr double kDouble = 99.5;

// One row of the table the tests below work through. A row without a text in English or German
// fails the completeness test, and a key in a language file without a row here fails the test for
// unknown keys, so the table and the files have to change together.
struct ShippedKey {
    const char* key;
    // The tests use this list as a switch: rows with arguments are checked as formats, and rows
    // without any must not contain a percent sign. A wrong kind here would let a text pass that
    // does not fit the real call.
    std::vector<FormatArg> args;  // the kinds the caller passes, in its order; empty: no format
};

// Every key the program looks up, with the arguments its caller formats it with.
const std::vector<ShippedKey>& shippedKeys() {
    // Built on the first call, which comes from a running test, so kText is already constructed by
    // then. Later calls return the same table.
    static const std::vector<ShippedKey> keys = {
        {"about.description", {}},
        {"about.headline", {}},
        {"about.title", {}},
        {"about.version", {kText}},  // the version text
        {"about.visit_website", {}},
        {"add_target.title", {}},
        {"app.already_running", {}},
        {"app.database_unusable", {kText}},  // the database file's path
        {"app.window_title", {}},
        {"chart.hint_drag", {}},
        {"chart.hint_zoomed", {kInt, kInt}},  // shown count, total count
        {"chart.no_data", {}},
        {"chart.tooltip", {}},
        {"common.add", {}},
        {"common.close", {}},
        {"common.delete", {}},
        {"common.description", {}},
        {"common.name", {}},
        {"common.none", {}},
        {"common.not_available", {}},
        {"common.port", {}},
        {"common.protocol", {}},
        {"common.remove", {}},
        {"config.duplicate_host", {kText}},                 // the host name
        {"config.duplicate_service_name", {kText, kText}},  // host name, service name
        {"config.hostname_control_character", {kText}},     // the host name, escaped
        {"config.load_replace_confirm", {}},
        {"config.loaded", {kCount, kCount}},  // targets, services read from the file
        {"config.saved", {}},
        {"config.store_failed", {}},
        {"dialog.confirm", {}},
        {"dialog.error", {}},
        {"dialog.information", {}},
        {"dialog.warning", {}},
        {"dlg.btn_cancel", {}},
        {"dlg.btn_no", {}},
        {"dlg.btn_ok", {}},
        {"dlg.btn_yes", {}},
        {"edit_service.add_new", {}},
        {"edit_service.cannot_delete_default", {}},
        {"edit_service.duplicate", {kText, kPort, kText}},  // name, port, protocol text
        {"edit_service.icmp_ping", {}},
        {"edit_service.invalid_port", {}},
        {"edit_service.list", {}},
        {"edit_service.name_required", {}},
        {"edit_service.select_delete", {}},
        {"edit_service.single_icmp", {}},
        {"edit_service.title", {}},
        {"edit_target.title", {}},
        {"help.not_found", {}},
        {"log.btn_clear", {}},
        {"log.btn_close", {}},
        {"log.title", {}},
        {"log.truncated", {}},
        {"main.col_host_name", {}},
        {"main.col_ip_address", {}},
        {"main.col_uptime", {}},
        {"main.confirm_delete_target", {kText}},  // host name
        {"main.confirm_exit", {}},
        {"main.paused_banner", {kText}},  // time of the last pass ("%X")
        {"main.paused_banner_no_data", {}},
        {"main.paused_resume", {}},
        {"main.save_failed", {kText}},  // host name
        {"main.status_idle", {}},
        {"main.status_last_scan", {kText}},             // time of the last pass
        {"main.status_paused_age_min", {kText, kInt}},  // time of the last pass, whole minutes
        {"main.status_paused_age_sec", {kText, kInt}},  // time of the last pass, seconds
        {"main.status_paused_no_data", {}},
        {"main.status_ready", {}},
        {"main.status_scanning", {}},
        {"main.status_stopped", {}},
        {"main.targets_section", {}},
        {"main.title_paused", {kText}},  // window title
        {"menu.about", {}},
        {"menu.add_host", {}},
        {"menu.delete_host", {}},
        {"menu.disable_monitoring", {}},
        {"menu.edit", {}},
        {"menu.edit_host", {}},
        {"menu.enable_monitoring", {}},
        {"menu.exit", {}},
        {"menu.file", {}},
        {"menu.help", {}},
        {"menu.help_contents", {}},
        {"menu.language", {}},
        {"menu.load_config", {}},
        {"menu.logs", {}},
        {"menu.manage_services", {}},
        {"menu.save_config", {}},
        {"menu.settings", {}},
        {"menu.theme", {}},
        {"menu.view", {}},
        {"menu.view_statistics", {}},
        {"notification.outage_many", {kInt}},         // number of new alarms
        {"notification.outage_one", {kText, kText}},  // host name, service name
        {"notification.outage_title", {}},
        {"preferences.alarm_after_retries", {}},
        {"preferences.alarm_every", {}},
        {"preferences.alarm_once", {}},
        {"preferences.alarm_sound", {}},
        {"preferences.general", {}},
        {"preferences.hide_to_tray", {}},
        {"preferences.large_text", {}},
        {"preferences.no_tray", {}},
        {"preferences.os_notifications", {}},
        {"preferences.scan_period", {}},
        {"preferences.show_groups", {}},
        {"preferences.theme_colors_only", {}},
        {"preferences.title", {}},
        {"preferences.uptime_column", {}},
        {"preferences.uptime_none", {}},
        {"probe.available", {}},
        {"probe.available_with_latency", {kInt64}},  // latency in ms
        {"probe.error", {}},
        {"probe.refused", {}},
        {"probe.timeout", {}},
        {"stats.breakdown", {kInt, kInt, kInt, kInt}},  // available, timeouts, refused, errors
        {"stats.current_status", {kText}},              // status text
        {"stats.desc_label", {kText}},                  // description or "--"
        {"stats.host_info", {}},
        {"stats.host_label", {kText}},  // host name
        {"stats.ip_label", {kText}},    // address or "--"
        {"stats.last_seen", {kText}},   // time ago and clock time, or the never-seen text
        {"stats.never_seen", {}},
        {"stats.no_data", {}},
        {"stats.no_latency_data", {}},
        {"stats.recent_checks", {}},
        {"stats.response_time", {kInt64, kInt64, kInt64}},  // min, avg, max latency in ms
        {"stats.time_range", {}},
        {"stats.time_range_1h", {}},
        {"stats.time_range_24h", {}},
        {"stats.time_range_7d", {}},
        {"stats.time_range_all", {}},
        {"stats.title", {kText}},           // host name
        {"stats.uptime", {kDouble, kInt}},  // percentage, number of checks
        {"target.add_from_catalogue", {}},
        {"target.alarm_mode", {}},
        {"target.description_hint", {}},
        {"target.duplicate_hostname", {kText}},          // host name
        {"target.hostname_control_character", {kText}},  // host name, escaped
        {"target.enabled", {}},
        {"target.group", {}},
        {"target.group_hint", {}},
        {"target.group_ungrouped", {}},
        {"target.hostname", {}},
        {"target.hostname_hint", {}},
        {"target.information", {}},
        {"target.ip_address", {}},
        {"target.monitoring", {}},
        {"target.monitoring_disabled", {}},
        {"target.need_hostname", {}},
        {"target.need_service", {}},
        {"target.resolve_failed", {kText}},  // host name
        {"target.scan_period_custom", {}},
        {"target.select_service_remove", {}},
        {"target.service_already_added", {kText}},  // service name
        {"target.service_name", {}},
        {"target.service_name_taken", {kText}},  // service name
        {"target.services", {}},
        {"target.use_global", {}},
        {"theme.amber", {}},
        {"theme.blue", {}},
        {"theme.green", {}},
        {"theme.lavender", {}},
        {"theme.slate", {}},
        {"theme.system", {}},
        {"toolbar.add_host", {}},
        {"toolbar.add_host_help", {}},
        {"toolbar.delete_host", {}},
        {"toolbar.delete_host_help", {}},
        {"toolbar.edit_host", {}},
        {"toolbar.edit_host_help", {}},
        {"toolbar.ports_list", {}},
        {"toolbar.ports_list_help", {}},
        {"toolbar.restart", {}},
        {"toolbar.restart_help", {}},
        {"toolbar.start_help", {}},
        {"toolbar.stop", {}},
        {"toolbar.stop_help", {}},
        {"tray.exit", {}},
        {"tray.restore", {}},
        {"tray.tooltip", {}},
        {"tray.tooltip_paused", {}},
    };
    return keys;
}

// The entry that names the language itself. It has no row in the table, so the test for unknown
// keys admits it separately and also demands it in each listed file.
constexpr const char* kLanguageNameKey = "_language_name";

// Both folders are taken from the source tree, so the tests read the files as they are edited
// there.
fs::path langDir() { return qv::test::sourceDir() / "lang"; }
fs::path helpDir() { return qv::test::sourceDir() / "help"; }

// The skeleton of a help page: each tag in order with its id and link
// targets, so that two translations of one page compare equal.
std::vector<std::string> pageSkeleton(const std::string& page) {
    // Group 1 is the tag name with an optional slash, group 2 the id and href attributes that
    // follow it directly. Another attribute ends the match: <p class="x"> gives just "p", and an
    // id placed after a class is not seen. The "!" in the name lets a doctype line count as a tag
    // too.
    static const std::regex tag(R"(<(/?[A-Za-z0-9!]+)((?:\s+(?:id|href)="[^"]*")*))");
    std::vector<std::string> skeleton;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), tag); it != std::sregex_iterator(); ++it) {
        // Group 2 keeps its leading white space, so the entry reads like the source, for example
        // h2 id="log". Two pages must therefore also agree in the spacing and order of these
        // attributes.
        skeleton.push_back((*it)[1].str() + (*it)[2].str());
    }
    return skeleton;
}

// The printf conversions of a text as they are written ("%s", "%.1f",
// "%llu"), in order; "%%" is none.
std::vector<std::string> conversionsOf(const std::string& text) {
    // Only collects the conversions as written and does not judge whether they are valid; whether
    // a text fits its arguments is tested with formatChecked.
    std::vector<std::string> conversions;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (i + 1 < text.size() && text[i + 1] == '%') {
            // Steps over the second percent sign; otherwise it would be read as the start of a
            // conversion, and "100%% done" would yield "% d".
            ++i;
            continue;
        }
        // Flags, width, precision, the "$" of a position and the length modifiers: whatever may
        // stand between the percent sign and the conversion letter. The first character outside
        // this set is taken as the letter.
        constexpr std::string_view kBeforeLetter = "-+ #0123456789.$'hlLqjzt";
        std::size_t end = i + 1;
        while (end < text.size() && kBeforeLetter.find(text[end]) != std::string_view::npos) ++end;
        // With "%-5d" at i = 0, end stops at 3 on the "d" and four characters are taken. If the
        // text ends before a letter, end equals the size and substr cuts the length down to what
        // is left.
        conversions.push_back(text.substr(i, end + 1 - i));
        // Continues behind the letter, since the loop adds one more.
        i = end;
    }
    return conversions;
}

// GoogleTest creates a new fixture object for each test, so a language chosen in one test does not
// carry over into the next. The shipped files are loaded anew each time.
class ShippedLanguages : public ::testing::Test {
protected:
    void SetUp() override { translator.loadLanguages(langDir()); }
    Translator translator;
};

}  // namespace

TEST(ShippedKeyTable, ListsEachKeyOnce) {
    std::set<std::string> seen;
    for (const ShippedKey& entry : shippedKeys()) {
        // insert reports false for a key that is already there. Two rows for one key could name
        // different arguments, and the tests would then ask for contradictory texts.
        EXPECT_TRUE(seen.insert(entry.key).second) << entry.key;
    }
}

namespace {

// A language shipped complete: its code and the name the language menu shows.
struct CompleteLanguage {
    // Used as the stem of the .lng file and also as the suffix of the test name, where GoogleTest
    // allows only letters, digits and underscores.
    const char* code;
    const char* name;
};

// GoogleTest finds this function through the namespace of its argument, so it must stay in the
// same one as the type. Without it, a failure would print the raw bytes of the two pointers
// instead of "de".
void PrintTo(const CompleteLanguage& language, std::ostream* out) { *out << language.code; }

}  // namespace

// Joins the loaded translator of the fixture with GetParam(), so that each test body runs once per
// language listed in the instantiation.
class ShippedCompleteLanguage : public ShippedLanguages, public ::testing::WithParamInterface<CompleteLanguage> {};

TEST_P(ShippedCompleteLanguage, IsListedWithItsName) {
    const CompleteLanguage expected = GetParam();
    const auto& languages = translator.languages();
    const auto found = std::find_if(languages.begin(), languages.end(),
                                    [&](const LanguageInfo& info) { return info.code == expected.code; });
    // Has to be an ASSERT: the next checks dereference the iterator, which must not happen at the
    // end of the list.
    ASSERT_NE(found, languages.end()) << "no " << expected.code << ".lng in " << langDir();
    EXPECT_EQ(found->name, expected.name);
    EXPECT_EQ(found->fileName, std::string(expected.code) + ".lng");
    EXPECT_TRUE(translator.setLanguage(expected.code));
    EXPECT_EQ(translator.currentLanguage(), expected.code);
}

TEST_P(ShippedCompleteLanguage, HasATextForEveryKey) {
    const std::string code = GetParam().code;
    // translateWx works with the current language, so it must be selected before the loop,
    // although findText is given the code directly.
    ASSERT_TRUE(translator.setLanguage(code));
    for (const ShippedKey& entry : shippedKeys()) {
        const std::string* text = translator.findText(code, entry.key);
        // The result is null when there is no text for the key. Asking for one language by its
        // code keeps a gap in German from being covered by an English text.
        if (!text) {
            // A failure with continue, not an ASSERT, so that one run reports all missing keys and
            // the null pointer is not used below.
            ADD_FAILURE() << code << ": no text for " << entry.key;
            continue;
        }
        EXPECT_FALSE(text->empty()) << code << ": " << entry.key;
        // Valid UTF-8: an undecodable text would come out empty.
        EXPECT_FALSE(translator.translateWx(entry.key).empty()) << code << ": " << entry.key;
    }
}

// A language listed here must be complete. Other files in the folder may have gaps, because the
// tests that loop over all languages skip a text that is absent.
INSTANTIATE_TEST_SUITE_P(Languages, ShippedCompleteLanguage,
                         ::testing::Values(CompleteLanguage{"en", "English"}, CompleteLanguage{"de", "Deutsch"}),
                         [](const ::testing::TestParamInfo<CompleteLanguage>& info) {
                             // Names the tests by code, ending in "/en" and "/de" instead of a
                             // running number.
                             return std::string(info.param.code);
                         });

// Fixed samples with umlauts, sharp s and arguments, which would reveal a file saved in another
// encoding or a lookup that answers in the wrong language.
TEST_F(ShippedLanguages, GermanTextsComeBackInGerman) {
    ASSERT_TRUE(translator.setLanguage("de"));
    EXPECT_EQ(translator.translate("menu.file"), "Datei");
    EXPECT_EQ(translator.translate("probe.timeout"), "Zeitüberschreitung");
    EXPECT_EQ(translator.translateWx("common.close"), wxString::FromUTF8("Schließen"));
    EXPECT_EQ(qv::translateFormat(translator, "stats.title", "router.lan"), "Statistik für router.lan");
    // The number keeps its decimal point in the German sentence, and the percent sign after it has
    // to be written as "%%" in the file because this text is a format.
    EXPECT_EQ(qv::translateFormat(translator, "stats.uptime", 99.5, 12), "Verfügbarkeit: 99.5 % von 12 Prüfungen");

    // Switching back on the same object shows that the first choice does not stick.
    ASSERT_TRUE(translator.setLanguage("en"));
    EXPECT_EQ(translator.translate("menu.file"), "File");
}

TEST_F(ShippedLanguages, TextsWithArgumentsFitTheCallersKinds) {
    // With an empty list the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(translator.languages().empty());
    for (const LanguageInfo& language : translator.languages()) {
        ASSERT_TRUE(translator.setLanguage(language.code));
        for (const ShippedKey& entry : shippedKeys()) {
            const std::string* text = translator.findText(language.code, entry.key);
            // Rows without arguments have their own test, and a missing text is a matter for the
            // completeness test.
            if (entry.args.empty() || !text) continue;
            SCOPED_TRACE(language.fileName + ": " + entry.key + " = " + *text);
            std::string filled;
            // Checks the text of this language directly. translateFormat alone would not do, since
            // it turns to English when a translation does not fit and would hide the mistake.
            EXPECT_TRUE(qv::formatChecked(*text, entry.args, filled));
            // The plain rendering, such as "stats.title (sample-text)", is the last resort when no
            // text fits. Getting it here would mean that the user sees the key instead of a
            // sentence.
            EXPECT_NE(qv::translateFormatArgs(translator, entry.key, entry.args),
                      qv::plainRendering(entry.key, entry.args));
        }
    }
}

TEST_F(ShippedLanguages, TextsWithoutArgumentsHoldNoPlaceholder) {
    // They are shown as they are, so a "%" in them would show literally.
    for (const LanguageInfo& language : translator.languages()) {
        for (const ShippedKey& entry : shippedKeys()) {
            const std::string* text = translator.findText(language.code, entry.key);
            if (!entry.args.empty() || !text) continue;
            // Even "%%" is refused: without a formatting step, both signs would be visible.
            EXPECT_TRUE(text->find('%') == std::string::npos)
                << language.fileName << ": " << entry.key << " = " << *text;
        }
    }
}

// Stricter than the test for fitting formats. "%2$s vor %1$s" would fit two texts, and "%d" would
// fit a 64-bit number, but both fail here if English writes "%s" twice or "%lld".
TEST_F(ShippedLanguages, TranslationsKeepTheEnglishPlaceholdersInOrder) {
    // The files promise their translators' readers the English conversions,
    // written the same way and in the same order.
    for (const LanguageInfo& language : translator.languages()) {
        for (const ShippedKey& entry : shippedKeys()) {
            // English is fetched by its code for each key, independent of any selected language.
            // When the loop reaches English itself, the text is compared with itself and passes.
            const std::string* english = translator.findText("en", entry.key);
            const std::string* text = translator.findText(language.code, entry.key);
            if (entry.args.empty() || !english || !text) continue;
            EXPECT_EQ(conversionsOf(*text), conversionsOf(*english))
                << language.fileName << ": " << entry.key << " = " << *text;
        }
    }
}

TEST(ShippedLanguageConversions, AreReadWithFlagsWidthPrecisionAndLength) {
    // In "%.1f%%" the conversion ends at the "f", and the pair behind it is skipped, so five
    // conversions remain.
    EXPECT_EQ(conversionsOf("%s: %-5d, %.1f%% of %llu (%lld ms)"),
              (std::vector<std::string>{"%s", "%-5d", "%.1f", "%llu", "%lld"}));
    EXPECT_TRUE(conversionsOf("100%% done").empty());
}

TEST_F(ShippedLanguages, HelpPagesShareTheEnglishStructure) {
    const std::vector<std::string> english = pageSkeleton(qv::test::readFile(helpDir() / "en.html"));
    // Guards the comparison below: if the page were empty or the pattern stopped matching, two
    // empty skeletons would compare equal. It also sets a minimum of 21 tags.
    ASSERT_GT(english.size(), 20u);
    for (const LanguageInfo& language : translator.languages()) {
        // The page is named after the code of the language, so adding a .lng file also calls for a
        // help page, even if its texts are incomplete.
        const fs::path file = helpDir() / (language.code + ".html");
        ASSERT_TRUE(fs::is_regular_file(file)) << file;
        const std::string page = qv::test::readFile(file);
        // The skeleton ignores the lang attribute, so it is checked on its own. The tag must be
        // written exactly this way, with no further attribute.
        EXPECT_NE(page.find("<html lang=\"" + language.code + "\">"), std::string::npos) << file;
        // Tags, ids and link targets must match in number and order, so a section added to the
        // English page has to be added to each translation as well.
        EXPECT_EQ(pageSkeleton(page), english) << file;
    }
}

TEST(ShippedHelpPageSkeleton, KeepsTagsIdsAndLinksButNotTheText) {
    // The class disappears from the paragraph tag, the id and the link target stay, and closing
    // tags count as entries, which makes six in all.
    EXPECT_EQ(pageSkeleton(R"(<h2 id="log">Log</h2><p class="x">See <a href="#files">files</a>.</p>)"),
              (std::vector<std::string>{R"(h2 id="log")", "/h2", "p", R"(a href="#files")", "/a", "/p"}));
    // Different text gives equal skeletons, whereas a different id in the next check does not; the
    // comparison of translated pages relies on both.
    EXPECT_EQ(pageSkeleton(R"(<h2 id="log">Protokoll</h2>)"), pageSkeleton(R"(<h2 id="log">Log</h2>)"));
    EXPECT_NE(pageSkeleton(R"(<h2 id="log">Log</h2>)"), pageSkeleton(R"(<h2 id="files">Log</h2>)"));
}

TEST_F(ShippedLanguages, FilesHoldOnlyKnownKeys) {
    std::set<std::string, std::less<>> known = {kLanguageNameKey};
    // The table is the only other source of known keys, so a text whose last use is gone from the
    // table must also leave the language files.
    for (const ShippedKey& entry : shippedKeys()) known.insert(entry.key);

    ASSERT_FALSE(translator.languages().empty());
    for (const LanguageInfo& language : translator.languages()) {
        Translator::TextMap entries;
        // Parses the file directly because this check runs the other way round: from the keys in
        // the file to the table, where a lookup by key could not find a surplus entry.
        ASSERT_TRUE(Translator::parseLanguageFile(langDir() / language.fileName, entries));
        EXPECT_TRUE(entries.contains(kLanguageNameKey)) << language.fileName;
        for (const auto& [key, text] : entries) {
            EXPECT_TRUE(known.contains(key)) << language.fileName << ": unknown key '" << key << "'";
        }
    }
}

// The language files shipped in lang/: English is complete, every text with
// arguments fits what its caller passes, and no file holds a key the program
// does not use.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/Translator.h"
#include "core/translate_format.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using qv::FormatArg;

namespace {

// Sample arguments, one per kind a caller passes.
const std::string kText = "sample-text";
constexpr std::int32_t kInt = 42;
constexpr std::int64_t kInt64 = 1234567890123;
constexpr std::uint16_t kPort = 8080;
constexpr std::uint64_t kCount = 18446744073709551615ULL;
constexpr double kDouble = 99.5;

struct ShippedKey {
    const char* key;
    std::vector<FormatArg> args;  // the kinds the caller passes, in its order; empty: no format
};

// Every key the program looks up, with the arguments its caller formats it with.
const std::vector<ShippedKey>& shippedKeys() {
    static const std::vector<ShippedKey> keys = {
        {"about.description", {}},
        {"about.headline", {}},
        {"about.title", {}},
        {"about.version", {kText}},  // the version text
        {"about.visit_website", {}},
        {"add_target.title", {}},
        {"app.already_running", {}},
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
        {"config.duplicate_host", {kText}},  // the host name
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
        {"main.status_last_scan", {kText}},  // time of the last pass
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
        {"notification.outage_many", {kInt}},  // number of new alarms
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
        {"stats.current_status", {kText}},  // status text
        {"stats.desc_label", {kText}},  // description or "--"
        {"stats.host_info", {}},
        {"stats.host_label", {kText}},  // host name
        {"stats.ip_label", {kText}},  // address or "--"
        {"stats.last_seen", {kText}},  // time ago and clock time, or the never-seen text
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
        {"stats.title", {kText}},  // host name
        {"stats.uptime", {kDouble, kInt}},  // percentage, number of checks
        {"target.add_from_catalogue", {}},
        {"target.alarm_mode", {}},
        {"target.description_hint", {}},
        {"target.duplicate_hostname", {kText}},  // host name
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

constexpr const char* kLanguageNameKey = "_language_name";

fs::path langDir() { return qv::test::sourceDir() / "lang"; }

class ShippedLanguages : public ::testing::Test {
protected:
    void SetUp() override { translator.loadLanguages(langDir()); }
    Translator translator;
};

}  // namespace

TEST(ShippedKeyTable, ListsEachKeyOnce) {
    std::set<std::string> seen;
    for (const ShippedKey& entry : shippedKeys()) {
        EXPECT_TRUE(seen.insert(entry.key).second) << entry.key;
    }
}

TEST_F(ShippedLanguages, EnglishIsListedWithItsName) {
    const auto& languages = translator.languages();
    const auto english = std::find_if(languages.begin(), languages.end(),
                                      [](const LanguageInfo& info) { return info.code == "en"; });
    ASSERT_NE(english, languages.end()) << "no en.lng in " << langDir();
    EXPECT_EQ(english->name, "English");
    EXPECT_EQ(english->fileName, "en.lng");
    EXPECT_TRUE(translator.setLanguage("en"));
}

TEST_F(ShippedLanguages, EnglishHasATextForEveryKey) {
    for (const ShippedKey& entry : shippedKeys()) {
        const std::string* text = translator.findText("en", entry.key);
        ASSERT_NE(text, nullptr) << entry.key;
        EXPECT_FALSE(text->empty()) << entry.key;
        // Valid UTF-8: an undecodable text would come out empty.
        EXPECT_FALSE(translator.translateWx(entry.key).empty()) << entry.key;
    }
}

TEST_F(ShippedLanguages, TextsWithArgumentsFitTheCallersKinds) {
    ASSERT_FALSE(translator.languages().empty());
    for (const LanguageInfo& language : translator.languages()) {
        ASSERT_TRUE(translator.setLanguage(language.code));
        for (const ShippedKey& entry : shippedKeys()) {
            const std::string* text = translator.findText(language.code, entry.key);
            if (entry.args.empty() || !text) continue;
            SCOPED_TRACE(language.fileName + ": " + entry.key + " = " + *text);
            std::string filled;
            EXPECT_TRUE(qv::formatChecked(*text, entry.args, filled));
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
            EXPECT_TRUE(text->find('%') == std::string::npos)
                << language.fileName << ": " << entry.key << " = " << *text;
        }
    }
}

TEST_F(ShippedLanguages, FilesHoldOnlyKnownKeys) {
    std::set<std::string, std::less<>> known = {kLanguageNameKey};
    for (const ShippedKey& entry : shippedKeys()) known.insert(entry.key);

    ASSERT_FALSE(translator.languages().empty());
    for (const LanguageInfo& language : translator.languages()) {
        Translator::TextMap entries;
        ASSERT_TRUE(Translator::parseLanguageFile(langDir() / language.fileName, entries));
        EXPECT_TRUE(entries.contains(kLanguageNameKey)) << language.fileName;
        for (const auto& [key, text] : entries) {
            EXPECT_TRUE(known.contains(key)) << language.fileName << ": unknown key '" << key << "'";
        }
    }
}

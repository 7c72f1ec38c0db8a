/*
 * Checks how a text from a language file is filled with arguments when the text may not fit them.
 * The first tests go through fill() to formatChecked, which either produces the complete text or
 * refuses the format as a whole. The fixture then writes three small language files, and its tests
 * follow the fallback order of translateFormat: the current language, English, and finally the key
 * with its arguments in brackets. The last test uses the functions that take no translator and
 * work on the shared one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Translator.h"
#include "core/translate_format.h"
#include "tests/support/TestEnvironment.h"

using qv::FormatArg;
using qv::formatChecked;
using qv::translateFormat;
using qv::translateFormatWx;

namespace {

// The formatted text, or "<unusable>" when the format does not fit.
std::string fill(std::string_view format, std::vector<FormatArg> args) {
    std::string out;
    // The result flag decides, so whatever a refused format may have left in out is not looked at.
    return formatChecked(format, args, out) ? out : "<unusable>";
}

}  // namespace

// The conversion letter picks the notation while the argument's type sets the width. "%hhd" with
// 300 stays 300, where printf would cut it to 44, and "%x" with -1 gives eight digits for an int
// but four for a 16-bit value.
TEST(FormatChecked, FittingFormatsAreFilled) {
    const struct {
        std::string format;
        std::vector<FormatArg> args;
        std::string expected;
    } cases[] = {
        {"%d hosts", {3}, "3 hosts"},
        {"%i/%u", {-4, 7u}, "-4/7"},
        {"%lld min ago", {std::int64_t{-90000000000}}, "-90000000000 min ago"},
        {"%d", {std::int64_t{90000000000}}, "90000000000"},  // the argument's own type counts
        {"%hhd", {300}, "300"},
        {"%d", {std::uint64_t{18446744073709551615u}}, "18446744073709551615"},
        {"%zu items", {std::size_t{12}}, "12 items"},
        {"%x %X %o %#x", {255, 255, 8, 255}, "ff FF 10 0xff"},
        {"%x", {-1}, "ffffffff"},
        {"%x", {std::int16_t{-1}}, "ffff"},
        {"%u", {std::int64_t{-1}}, "18446744073709551615"},
        {"%5d|%-5d|%05d|%+d|% d", {42, 42, 42, 42, 42}, "   42|42   |00042|+42| 42"},
        {"%.3d", {7}, "007"},
        {"%c%c", {'o', 'k'}, "ok"},
        {"%.1f ms", {12.345}, "12.3 ms"},
        {"%g %e", {0.5, 1500.0}, "0.5 1.500000e+03"},
        {"%5.1f%%", {99.44f}, " 99.4%"},
        {"%s", {"text"}, "text"},
        {"%s and %s", {std::string("one"), std::string_view("two")}, "one and two"},
        {"[%6s|%-6s|%.2s]", {"ab", "ab", "abcdef"}, "[    ab|ab    |ab]"},
        {"%ls", {"wide modifier ignored"}, "wide modifier ignored"},
        {"%s", {static_cast<const char*>(nullptr)}, "(null)"},
        {"100%% done", {}, "100% done"},
        {"no conversion", {}, "no conversion"},
        {"%2$s has %1$d services", {5, "host"}, "host has 5 services"},
        {"%1$s, %1$s", {"again"}, "again, again"},
        {"\xC3\x9C: %s", {"\xE2\x9C\x93"}, "\xC3\x9C: \xE2\x9C\x93"},
        {"%s",
         {wxString(L"\u00DCber")},
         "\xC3\x9C"
         "ber"},
        {"%+s|%#s|%0s", {"a", "b", "c"}, "a|b|c"},  // flags printf leaves undefined are dropped
    };
    for (const auto& c : cases) EXPECT_EQ(fill(c.format, c.args), c.expected) << c.format;
}

// A format is usable only if each conversion suits the kind of its argument and each argument is
// used. Positions count from 1, and a format is either positional throughout or not at all.
TEST(FormatChecked, MismatchedFormatsAreUnusable) {
    const struct {
        std::string format;
        std::vector<FormatArg> args;
    } cases[] = {
        {"%s", {42}},    // a text where a number is passed
        {"%d", {"42"}},  // a number where a text is passed
        {"%d", {1.5}},   // an integer where a floating-point number is passed
        {"%f", {2}},     // and the other way round
        {"%c", {"c"}},
        {"%d%n", {1}},  // %n is never honoured
        {"%n", {1}},
        {"%hhn", {1}},
        {"%d %d", {1}},  // too many conversions
        {"%s %s %s", {"a", "b"}},
        {"%d", {1, 2}},  // too few
        {"plain", {1}},
        {"%p", {1}},
        {"%m", {1}},
        {"%q", {1}},
        {"%", {1}},  // a lone percent at the end
        {"%5", {1}},
        {"%*d", {5, 1}},  // widths taken from arguments
        {"%.*f", {2, 1.0}},
        {"%1001d", {1}},  // padding beyond the limit
        {"%.1001f", {1.0}},
        {"%99999999999999999999d", {1}},
        {"%3$s", {"a", "b"}},  // positions out of range
        {"%0$s", {"a"}},
        {"%1$s %s", {"a", "b"}},  // positional and sequential mixed
        {"%s %2$s", {"a", "b"}},
        {"%2$s", {"a", "b"}},  // an argument left unused
    };
    for (const auto& c : cases) EXPECT_EQ(fill(c.format, c.args), "<unusable>") << c.format;
}

TEST(FormatChecked, LongOutputIsComplete) {
    // The limit of 1000 applies to the width and precision written in a format, not to the length
    // of an argument, so 5000 characters must come out whole.
    const std::string longText(5000, 'y');
    EXPECT_EQ(fill("%s!", {longText}), longText + "!");
    // The largest width still accepted: 999 spaces and the digit. The refused cases above use
    // 1001.
    EXPECT_EQ(fill("%1000d", {1}), std::string(999, ' ') + "1");
    EXPECT_EQ(fill("%1000s", {"ab"}).size(), 1000u);
}

class TranslateFormat : public testing::Test {
protected:
    void SetUp() override {
        const std::filesystem::path dir = qv::test::makeTempDir("lang");
        // English is the fallback, yet two entries matter for failing: msg.bad_en wants a text and
        // msg.swap is absent.
        qv::test::writeFile(dir / "en.lng",
                            "status.hosts=%d of %d hosts up\n"
                            "msg.delete=Delete host '%s'?\n"
                            "msg.bad_en=%s broken\n"
                            "msg.pct=Uptime %.1f%%\n"
                            "plain=Scan now\n");
        // msg.pct asks for a text where the tests pass a number, and msg.swap takes its arguments
        // in reverse order.
        qv::test::writeFile(dir / "de.lng",
                            "status.hosts=%d von %d Hosts erreichbar\n"
                            "msg.delete=Host '%s' l\xC3\xB6schen?\n"
                            "msg.bad_en=%d kaputt\n"
                            "msg.pct=Verf\xC3\xBCgbarkeit %s\n"
                            "msg.swap=%2$s vor %1$s\n");
        // None of these formats fits the arguments the tests pass with it: wrong kinds, "%n", too
        // many conversions and a width beyond the limit.
        qv::test::writeFile(dir / "xx.lng",
                            "status.hosts=%s of %s %n\n"
                            "msg.delete=%s %s %s\n"
                            "msg.pct=%99999f\n"
                            "msg.bad_en=%d\n");
        // Comes last because the files must exist when the folder is read.
        translator.loadLanguages(dir);
    }
    Translator translator;
};

TEST_F(TranslateFormat, UsesTheCurrentLanguageWhenItFits) {
    ASSERT_TRUE(translator.setLanguage("de"));
    EXPECT_EQ(translateFormat(translator, "status.hosts", 3, 5), "3 von 5 Hosts erreichbar");
    EXPECT_EQ(translateFormat(translator, "msg.delete", std::string("alpha")), "Host 'alpha' l\xC3\xB6schen?");
    // The second argument is printed first, as the positions in the German text demand.
    EXPECT_EQ(translateFormat(translator, "msg.swap", "eins", "zwei"), "zwei vor eins");
    ASSERT_TRUE(translator.setLanguage("en"));
    // 99.25 is exact in binary and lies halfway between 99.2 and 99.3; printf-style rounding picks
    // the even digit.
    EXPECT_EQ(translateFormat(translator, "msg.pct", 99.25), "Uptime 99.2%");
}

TEST_F(TranslateFormat, FallsBackToEnglishWhenTheTranslationDoesNotFit) {
    ASSERT_TRUE(translator.setLanguage("xx"));
    // The translation is dropped as a whole: its "%s" parts are not filled in before the "%n" is
    // refused.
    EXPECT_EQ(translateFormat(translator, "status.hosts", 3, 5), "3 of 5 hosts up");        // %s for numbers, %n
    EXPECT_EQ(translateFormat(translator, "msg.delete", "alpha"), "Delete host 'alpha'?");  // too many
    EXPECT_EQ(translateFormat(translator, "msg.pct", 50.0), "Uptime 50.0%");                // padding beyond the limit
    ASSERT_TRUE(translator.setLanguage("de"));
    EXPECT_EQ(translateFormat(translator, "msg.pct", 50.0), "Uptime 50.0%");  // %s for a number
}

TEST_F(TranslateFormat, RendersKeyAndArgumentsWhenNothingFits) {
    ASSERT_TRUE(translator.setLanguage("de"));
    // 1.5 suits neither the "%d" of the German text nor the "%s" of the English one, so both steps
    // fail.
    EXPECT_EQ(translateFormat(translator, "msg.bad_en", 1.5), "msg.bad_en (1.5)");  // neither fits
    EXPECT_EQ(translateFormat(translator, "msg.swap", 1, 2), "msg.swap (1, 2)");    // no English text
    EXPECT_EQ(translateFormat(translator, "no.such.key", 7, -2, 1.5, "t", 9u), "no.such.key (7, -2, 1.5, t, 9)");
    ASSERT_TRUE(translator.setLanguage("en"));
    // With English selected there is no further language to try, and "%s" does not take the number
    // 4.
    EXPECT_EQ(translateFormat(translator, "msg.bad_en", 4), "msg.bad_en (4)");
    // "Scan now" has no place for the 4. Showing the key keeps the argument visible instead of
    // losing it silently.
    EXPECT_EQ(translateFormat(translator, "plain", 4), "plain (4)");  // a text without conversions
}

TEST_F(TranslateFormat, WideVariantDecodesUtf8) {
    ASSERT_TRUE(translator.setLanguage("de"));
    // The argument goes in as wide text and is joined with a UTF-8 format, so accented letters
    // from both sources must survive in one result.
    EXPECT_EQ(translateFormatWx(translator, "msg.delete", wxString(L"\u00E9t\u00E9")),
              wxString(L"Host '\u00E9t\u00E9' l\u00F6schen?"));
}

// The fixture's files went into its own translator, so the key is unknown here although it looks
// familiar. The expected text holds only while nothing in the same process loads a language with
// this key into the shared translator.
TEST(TranslateFormatInstance, UsesTheProcessTranslator) {
    // No language loaded: the key and its arguments.
    EXPECT_EQ(translateFormat("status.hosts", 1, 2), "status.hosts (1, 2)");
    EXPECT_EQ(translateFormatWx("status.hosts", 1), wxString("status.hosts (1)"));
}

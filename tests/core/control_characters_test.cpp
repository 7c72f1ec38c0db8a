// Which texts hold a control character (C0, DEL and C1 in UTF-8) and how such
// a text is shown with them escaped.
#include <gtest/gtest.h>

#include <string>

#include "core/control_characters.h"

namespace {

using namespace std::string_literals;

TEST(ControlCharacters, FoundAndEscapedWhereverTheyStand) {
    const struct {
        std::string text;
        bool control;
        std::string escaped;
    } cases[] = {
        {"", false, ""},
        {"web.example", false, "web.example"},
        {"127.0.0.1 ~!", false, "127.0.0.1 ~!"},
        {"C:\\path\\u0000", false, "C:\\path\\u0000"},  // backslashes are text
        {"b\xc3\xbc"
         "cher.example",
         false,
         "b\xc3\xbc"
         "cher.example"},                                                 // U+00FC
        {"\xc2\xa0", false, "\xc2\xa0"},                                  // U+00A0, the first character after C1
        {"\xc3\x85", false, "\xc3\x85"},                                  // U+00C5: 0x85 after another lead byte
        {"\xe2\x80\x8b\xe2\x80\xae", false, "\xe2\x80\x8b\xe2\x80\xae"},  // format characters, not controls
        {"\xe2\x82\xac", false, "\xe2\x82\xac"},
        {"127.0.0.1\0one"s, true, "127.0.0.1\\u0000one"},
        {"\0"s, true, "\\u0000"},
        {"a\tb", true, "a\\u0009b"},
        {"a\nb\r", true, "a\\u000ab\\u000d"},
        {"\x1b[31m", true, "\\u001b[31m"},
        {"\x1f", true, "\\u001f"},
        {"del\x7f", true, "del\\u007f"},
        {"\xc2\x80", true, "\\u0080"},          // C1: the first
        {"nel\xc2\x85", true, "nel\\u0085"},    // NEXT LINE
        {"\xc2\x9f!", true, "\\u009f!"},        // C1: the last
        {"\xc2\xc2\x85", true, "\xc2\\u0085"},  // a stray lead byte before a C1 control
        {"end\xc2", false, "end\xc2"},          // a lead byte at the very end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qv::escapeControlCharacters(c.text));
        EXPECT_EQ(qv::containsControlCharacter(c.text), c.control);
        EXPECT_EQ(qv::escapeControlCharacters(c.text), c.escaped);
        EXPECT_FALSE(qv::containsControlCharacter(qv::escapeControlCharacters(c.text)));
    }
}

TEST(ControlCharacters, EveryCodeOfTheRangesIsFoundAndNoOther) {
    for (unsigned code = 0; code < 0x80; ++code) {
        const std::string text(1, static_cast<char>(code));
        EXPECT_EQ(qv::containsControlCharacter(text), code < 0x20 || code == 0x7F) << code;
    }
    for (unsigned second = 0x80; second < 0xC0; ++second) {
        const std::string text = "\xc2"s + static_cast<char>(second);
        EXPECT_EQ(qv::containsControlCharacter(text), second <= 0x9F) << second;
    }
}

}  // namespace

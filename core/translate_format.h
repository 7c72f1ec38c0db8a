#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include <wx/string.h>

#include "core/Translator.h"

// Texts with arguments. Their translations are printf-style formats that come
// from language files users edit, so they are never handed to printf as they
// are: translateFormat first checks that the text's conversions fit the
// arguments, in number and kind, and uses the English text when they do not,
// and a plain "key (argument, argument)" when that does not fit either. No
// language file can crash the program or raise an assertion through it.
//
//     translateFormat("status.hosts_up", upCount, totalCount)
//     translateFormatWx("msg.delete_host", target.hostname)
//
// Accepted: %d %i %u %o %x %X %c for integers, %f %F %e %E %g %G %a %A for
// floating-point numbers, %s for texts (UTF-8 C strings, std::string,
// std::string_view, wxString), each with flags, a width and a precision of
// at most 1000, any length modifier (the argument's own type is used), and
// "%%". Either every conversion names its argument ("%2$s %1$d", each
// argument used at least once) or none does. Anything else, "%n", "%p" and
// "*" among them, makes a text unusable.
namespace qv {

// One argument of a checked format, copied from the caller's value.
class FormatArg {
public:
    enum class Kind { Signed, Unsigned, Floating, Text };

    template <typename T>
    requires std::is_integral_v<T> FormatArg(T value)
        : valueKind(std::is_signed_v<T> ? Kind::Signed : Kind::Unsigned), integerBytes(sizeof(T)) {
        if constexpr (std::is_signed_v<T>) {
            signedNumber = value;
        } else {
            unsignedNumber = value;
        }
    }
    FormatArg(double value) : valueKind(Kind::Floating), floatingNumber(value) {}
    FormatArg(float value) : FormatArg(static_cast<double>(value)) {}
    FormatArg(long double value) : FormatArg(static_cast<double>(value)) {}
    FormatArg(const char* text) : valueKind(Kind::Text), textValue(text ? text : "(null)") {}
    FormatArg(std::string_view text) : valueKind(Kind::Text), textValue(text) {}
    FormatArg(const std::string& text) : valueKind(Kind::Text), textValue(text) {}
    FormatArg(const wxString& text);

    Kind kind() const { return valueKind; }
    std::size_t bytes() const { return integerBytes; }
    std::int64_t signedValue() const { return signedNumber; }
    std::uint64_t unsignedValue() const { return unsignedNumber; }
    double floatingValue() const { return floatingNumber; }
    const std::string& text() const { return textValue; }

private:
    Kind valueKind;
    std::size_t integerBytes = 0;  // size of the integer type the value came from
    std::int64_t signedNumber = 0;
    std::uint64_t unsignedNumber = 0;
    double floatingNumber = 0.0;
    std::string textValue;
};

// Fills format with args into out when every conversion fits; false (out
// unspecified) otherwise.
bool formatChecked(std::string_view format, std::span<const FormatArg> args, std::string& out);

// The arguments rendered plainly after the key: "key (3, up, 1.5)".
std::string plainRendering(std::string_view key, std::span<const FormatArg> args);

// The text of key in the current language filled with args, else the English
// text filled with them, else the plain rendering.
std::string translateFormatArgs(const Translator& translator, const char* key, std::span<const FormatArg> args);

template <typename... Args>
std::string translateFormat(const Translator& translator, const char* key, const Args&... args) {
    static_assert(sizeof...(Args) > 0, "a text without arguments is no format: use Translator::translate");
    const FormatArg list[] = {FormatArg(args)...};
    return translateFormatArgs(translator, key, list);
}

template <typename... Args>
std::string translateFormat(const char* key, const Args&... args) {
    return translateFormat(Translator::instance(), key, args...);
}

template <typename... Args>
wxString translateFormatWx(const Translator& translator, const char* key, const Args&... args) {
    const std::string text = translateFormat(translator, key, args...);
    return wxString::FromUTF8(text.data(), text.size());
}

template <typename... Args>
wxString translateFormatWx(const char* key, const Args&... args) {
    return translateFormatWx(Translator::instance(), key, args...);
}

}  // namespace qv

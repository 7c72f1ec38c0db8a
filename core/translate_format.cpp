#include "core/translate_format.h"

#include <cstdio>
#include <limits>
#include <vector>

namespace qv {
namespace {

// Widths, precisions and argument positions above this make a text unusable,
// so that a language file cannot ask for a gigabyte of padding.
constexpr int kMaxNumber = 1000;

constexpr const char* kEnglish = "en";

// Reads a decimal number at f[i] (at least one digit). False when there is
// none or it exceeds kMaxNumber; i is left behind the digits.
bool readNumber(std::string_view f, std::size_t& i, int& value) {
    if (i >= f.size() || f[i] < '0' || f[i] > '9') return false;
    value = 0;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
        value = value * 10 + (f[i] - '0');
        // Testing after each digit also prevents overflow: value is at most 1000 before a step, so
        // at most 10009 after it.
        if (value > kMaxNumber) return false;
        ++i;
    }
    return true;
}

// Length letters in a text are skipped, not obeyed. The directive gets the length of the type
// really passed, so "%d", "%hd" and "%ld" all become "%lld".
bool isLengthModifier(char c) {
    return c == 'h' || c == 'l' || c == 'L' || c == 'q' || c == 'j' || c == 'z' || c == 't';
}

// The flags that printf defines for a conversion; others are dropped.
std::string_view flagsFor(char conversion) {
    switch (conversion) {
        case 'd':
        case 'i': return "-+ 0'";
        case 'u': return "-0'";
        case 'o':
        case 'x':
        case 'X': return "-0#";
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A': return "-+ #0'";
        default: return "-";  // 'c', 's'
    }
}

// One parsed directive. A width or precision of -1 means that none was given; a precision of 0 is
// a real value.
struct Conversion {
    std::string flags;
    int width = -1;
    int precision = -1;
    char conversion = 0;
};

// The printf directive of one conversion with the given length modifier
// and conversion letter; flags that printf does not define for it are left out.
std::string directiveFor(const Conversion& c, std::string_view length, char letter, std::string_view dropFlags = {}) {
    const std::string_view allowed = flagsFor(letter);
    std::string directive = "%";
    for (char flag : c.flags) {
        if (allowed.find(flag) != std::string_view::npos && dropFlags.find(flag) == std::string_view::npos) {
            directive += flag;
        }
    }
    if (c.width >= 0) directive += std::to_string(c.width);
    // Flags "-", width 8, precision 2 and the letter 'f' give "%-8.2f". A precision is left out
    // for 'c', where printf does not define it.
    if (c.precision >= 0 && letter != 'c') directive += "." + std::to_string(c.precision);
    directive += length;
    directive += letter;
    return directive;
}

// The value travels as a variadic argument, so T must be exactly the type that the directive
// names; callers cast to match. snprintf returns the full length even when it cuts the output: up
// to 255 characters fit the stack buffer, and longer results are formatted again into a vector of
// the right size.
template <typename T>
bool appendFormatted(std::string& out, const std::string& directive, T value) {
    char buffer[256];
    const int length = std::snprintf(buffer, sizeof buffer, directive.c_str(), value);
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) < sizeof buffer) {
        out.append(buffer, static_cast<std::size_t>(length));
        return true;
    }
    std::vector<char> large(static_cast<std::size_t>(length) + 1);
    if (std::snprintf(large.data(), large.size(), directive.c_str(), value) != length) return false;
    out.append(large.data(), static_cast<std::size_t>(length));
    return true;
}

// The bits of a signed value as the unsigned type of its own size.
std::uint64_t asUnsigned(const FormatArg& arg) {
    if (arg.kind() == FormatArg::Kind::Unsigned) return arg.unsignedValue();
    const auto bits = static_cast<std::uint64_t>(arg.signedValue());
    // Must precede the mask, because shifting a 64-bit value by 64 is undefined. For smaller types
    // the mask removes the sign extension: a 4-byte -1 gives 0xFFFFFFFF, not sixteen F digits.
    if (arg.bytes() >= sizeof(std::uint64_t)) return bits;
    return bits & ((std::uint64_t{1} << (8 * arg.bytes())) - 1);
}

bool appendConversion(std::string& out, const Conversion& c, const FormatArg& arg) {
    using Kind = FormatArg::Kind;
    const bool integral = arg.kind() == Kind::Signed || arg.kind() == Kind::Unsigned;
    switch (c.conversion) {
        case 'd':
        case 'i': {
            if (!integral) return false;
            if (arg.kind() == Kind::Signed) {
                return appendFormatted(out, directiveFor(c, "ll", 'd'), static_cast<long long>(arg.signedValue()));
            }
            if (arg.unsignedValue() <= static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) {
                return appendFormatted(out, directiveFor(c, "ll", 'd'), static_cast<long long>(arg.unsignedValue()));
            }
            return appendFormatted(out, directiveFor(c, "ll", 'u', "+ "),
                                   static_cast<unsigned long long>(arg.unsignedValue()));
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            if (!integral) return false;
            return appendFormatted(out, directiveFor(c, "ll", c.conversion),
                                   static_cast<unsigned long long>(asUnsigned(arg)));
        case 'c':
            if (!integral) return false;
            return appendFormatted(out, directiveFor(c, "", 'c'), static_cast<int>(asUnsigned(arg) & 0xFFu));
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (arg.kind() != Kind::Floating) return false;
            return appendFormatted(out, directiveFor(c, "", c.conversion), arg.floatingValue());
        case 's':
            if (arg.kind() != Kind::Text) return false;
            if (c.width < 0 && c.precision < 0) {
                out += arg.text();
                return true;
            }
            return appendFormatted(out, directiveFor(c, "", 's'), arg.text().c_str());
        default: return false;  // %n, %p, %m and anything unknown
    }
}

}  // namespace

FormatArg::FormatArg(const wxString& text) : valueKind(Kind::Text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    textValue.assign(utf8.data(), utf8.length());
}

bool formatChecked(std::string_view f, std::span<const FormatArg> args, std::string& out) {
    out.clear();
    std::vector<bool> used(args.size(), false);
    std::size_t sequential = 0;
    bool anyPositional = false;
    bool anySequential = false;

    std::size_t i = 0;
    while (i < f.size()) {
        const auto percent = f.find('%', i);
        out.append(f.substr(i, percent == std::string_view::npos ? std::string_view::npos : percent - i));
        if (percent == std::string_view::npos) break;
        i = percent + 1;
        if (i >= f.size()) return false;
        if (f[i] == '%') {
            out += '%';
            ++i;
            continue;
        }

        // An argument position "%2$...".
        std::size_t argument = 0;
        std::size_t afterNumber = i;
        int position = 0;
        if (f[i] != '0' && readNumber(f, afterNumber, position) && afterNumber < f.size() && f[afterNumber] == '$') {
            if (position < 1 || static_cast<std::size_t>(position) > args.size()) return false;
            argument = static_cast<std::size_t>(position) - 1;
            anyPositional = true;
            i = afterNumber + 1;
        } else {
            if (sequential >= args.size()) return false;
            argument = sequential++;
            anySequential = true;
        }
        if (anyPositional && anySequential) return false;

        Conversion c;
        while (i < f.size() && std::string_view("-+ #0'").find(f[i]) != std::string_view::npos) c.flags += f[i++];
        if (i < f.size() && f[i] >= '1' && f[i] <= '9' && !readNumber(f, i, c.width)) return false;
        if (i < f.size() && f[i] == '.') {
            ++i;
            c.precision = 0;
            if (i < f.size() && f[i] >= '0' && f[i] <= '9' && !readNumber(f, i, c.precision)) return false;
        }
        while (i < f.size() && isLengthModifier(f[i])) ++i;
        if (i >= f.size()) return false;
        c.conversion = f[i++];

        if (!appendConversion(out, c, args[argument])) return false;
        used[argument] = true;
    }

    for (bool wasUsed : used) {
        if (!wasUsed) return false;
    }
    return true;
}

// The last resort, which cannot fail on a mismatch: the key "scan.done" with 3 and "ssh" gives
// "scan.done (3, ssh)", and without arguments "scan.done ()".
std::string plainRendering(std::string_view key, std::span<const FormatArg> args) {
    std::string out(key);
    out += " (";
    for (std::size_t n = 0; n < args.size(); ++n) {
        if (n > 0) out += ", ";
        const FormatArg& arg = args[n];
        switch (arg.kind()) {
            case FormatArg::Kind::Signed: out += std::to_string(arg.signedValue()); break;
            case FormatArg::Kind::Unsigned: out += std::to_string(arg.unsignedValue()); break;
            case FormatArg::Kind::Floating: appendFormatted(out, "%g", arg.floatingValue()); break;
            case FormatArg::Kind::Text: out += arg.text(); break;
        }
    }
    out += ")";
    return out;
}

std::string translateFormatArgs(const Translator& translator, const char* key, std::span<const FormatArg> args) {
    std::string out;
    const std::string current = translator.currentLanguage();
    // Uses findText and not translate, because the format check has to pass or fail each language
    // by itself. Leftovers of a failed attempt do no harm: the next formatChecked clears out, and
    // plainRendering builds its own string.
    if (const std::string* text = translator.findText(current, key); text && formatChecked(*text, args, out)) {
        return out;
    }
    if (current != kEnglish) {
        if (const std::string* text = translator.findText(kEnglish, key); text && formatChecked(*text, args, out)) {
            return out;
        }
    }
    return plainRendering(key, args);
}

}  // namespace qv

#pragma once

#include <string>
#include <string_view>

// Control characters in UTF-8 texts: the C0 controls U+0000 to U+001F (NUL,
// tab and line feed among them), DEL U+007F and the C1 controls U+0080 to
// U+009F, which UTF-8 writes as the byte 0xC2 followed by 0x80 to 0x9F. These
// are Unicode's control characters (general category Cc); format characters
// such as U+200B or U+202E are printable text here. A NUL ends a C string and
// a line feed a log line, so none of them belongs in a host name, and a text
// that holds one is shown with it escaped.

namespace qv {

bool containsControlCharacter(std::string_view utf8);

// The text with every control character written the way a JSON file writes
// it, "\u" and four lower-case hex digits ("127.0.0.1\u0000one"), so that the
// result holds none and the user can find it in the file. Everything else,
// backslashes included, is kept as it is.
std::string escapeControlCharacters(std::string_view utf8);

}  // namespace qv

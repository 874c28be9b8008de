// The Windows host's text encoding and environment: UTF-16 from the system,
// UTF-8 inside the tool, Shift-JIS for the header, all through the built-in
// conversion.
#include <windows.h>

#include <cwchar>
#include <map>

#include "codepage/codepage.hpp"
#include "platform/host.hpp"
#include "platform/windows_encoding.hpp"

namespace {

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Values handed out by host_getenv, alive for the whole run.
std::map<std::string, std::string> environment_values;

}  // namespace

// A high surrogate and the low one after it make one code point: D83D DE00 gives 0x10000 + (0x3D
// << 10) + 0x200 = 0x1F600. The bound on i + 1 keeps a high surrogate in the last place from
// reading past the text.
std::string utf8_from_utf16(const wchar_t* text, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        const auto unit = static_cast<char32_t>(static_cast<unsigned short>(text[i]));
        if (is_high_surrogate(unit) && i + 1 < size && is_low_surrogate(static_cast<unsigned short>(text[i + 1]))) {
            const auto low = static_cast<char32_t>(static_cast<unsigned short>(text[++i]));
            utf8_encode(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), out);
        } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            // Half a pair has no code point to encode, so one marker byte stands for it and the
            // rest of the text is still converted.
            out.push_back(unpaired_surrogate_byte);
        } else {
            utf8_encode(unit, out);
        }
    }
    return out;
}

void append_utf16(char32_t code_point, std::wstring& out) {
    if (code_point < 0x10000) {
        out.push_back(static_cast<wchar_t>(code_point));
        return;
    }
    // Taking off 0x10000 leaves 20 bits, ten for each surrogate: 0x1F600 becomes 0xF600, which
    // gives D83D and DE00.
    code_point -= 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 + (code_point >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (code_point & 0x3FF)));
}

// Stops at the first bytes that do not decode and returns false; utf16 then holds only the part
// before them, so look at the result before using it.
bool utf16_from_utf8(const std::string& utf8, std::wstring& utf16) {
    utf16.clear();
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t code_point = 0;
        const std::size_t used = utf8_decode(bytes + i, utf8.size() - i, code_point);
        if (used == 0) return false;
        append_utf16(code_point, utf16);
        i += used;
    }
    return true;
}

// Adds to what out already holds and cannot fail, unlike utf16_from_utf8.
void append_utf16_from_cp932(const char* text, std::size_t size, std::wstring& out) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    while (i < size) {
        char32_t code_point = 0;
        const std::size_t used = cp932_decode(bytes + i, size - i, code_point);
        if (used == 0) {
            // A byte that does not decode shows as U+FFFD; stepping over just that byte keeps the
            // loop moving and lets the next one start a character.
            out.push_back(L'\xFFFD');
            ++i;
            continue;
        }
        append_utf16(code_point, out);
        i += used;
    }
}

// For showing only, as the text cannot be turned back: each undecodable byte and each character
// that Shift-JIS lacks becomes one question mark.
std::string cp932_for_display(const std::string& utf8) {
    std::string out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t code_point = 0;
        const std::size_t used = utf8_decode(bytes + i, utf8.size() - i, code_point);
        if (used == 0 || !cp932_encode(code_point, out)) out.push_back('?');
        i += used == 0 ? 1 : used;
    }
    return out;
}

utf8_arguments::utf8_arguments(int argc, wchar_t** argv) {
    for (int i = 0; i < argc; ++i) texts.push_back(utf8_from_utf16(argv[i], std::wcslen(argv[i])));
    // A second loop, because adding to texts may move its strings, and a short string can hold its
    // characters inside itself. The pointers are taken once nothing moves any more.
    for (std::string& text : texts) pointers.push_back(text.data());
    // Ends the list with a null pointer, as argv[argc] does for main.
    pointers.push_back(nullptr);
}

// Folds only a to z; other letters, accented ones too, must match exactly.
bool same_ascii_ignoring_case(const wchar_t* a, const wchar_t* b) {
    for (; *a != L'\0' && *b != L'\0'; ++a, ++b) {
        const wchar_t ca = (*a >= L'a' && *a <= L'z') ? static_cast<wchar_t>(*a - 32) : *a;
        const wchar_t cb = (*b >= L'a' && *b <= L'z') ? static_cast<wchar_t>(*b - 32) : *b;
        if (ca != cb) return false;
    }
    // At least one text has ended here, so they are equal only if both have: "con" against "con1"
    // compares the terminator with "1".
    return *a == *b;
}

// Names are held as UTF-8 and reach a console whole.
std::size_t host_console_character(const unsigned char* bytes, std::size_t size, char32_t& code_point) {
    return utf8_decode(bytes, size, code_point);
}

// Read as wide strings, so that a name in any script arrives whole. Windows
// keeps the user's name in USERNAME where POSIX keeps it in USER.
const char* host_getenv(const char* name) {
    std::wstring wide_name;
    if (!utf16_from_utf8(name, wide_name)) return nullptr;
    std::wstring value(256, L'\0');
    for (;;) {
        // A variable that is set but empty also gives length 0. Clearing the error first keeps one
        // left by an earlier call from making it look unset.
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
            // Goes one level deep at most, since USERNAME is not replaced in turn.
            if (std::string(name) == "USER") return host_getenv("USERNAME");
            return nullptr;
        }
        // On success the length leaves out the terminator, otherwise it is the size needed with
        // it. A value of 300 units first returns 301, the buffer grows to 301, and the next call
        // returns 300, which is less. The loop asks again in case the value grew in between.
        if (length < value.size()) {
            value.resize(length);
            break;
        }
        value.assign(length, L'\0');
    }
    // A map entry stays where it is when others are added, so pointers handed out for other names
    // hold; asking for the same name again rewrites its string.
    std::string& kept = environment_values[name];
    kept = utf8_from_utf16(value.data(), value.size());
    return kept.c_str();
}

// The host's text is UTF-8 here: the command line and the environment
// arrive as UTF-16 and are kept as UTF-8.
bool host_locale_names_no_encoding() { return false; }

bool host_text_to_cp932(const std::string& host_text, std::string& cp932) {
    return utf8_to_cp932(host_text.data(), host_text.size(), cp932);
}

std::string english_message(unsigned long error) {
    char text[512];
    // Inserts are ignored because no arguments are passed for placeholders in the message.
    DWORD size = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                                MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, sizeof text, nullptr);
    // Cuts the line end and full stop, so that "Access is denied." and its line break come out as
    // "Access is denied" and fit inside a longer line.
    while (size > 0 &&
           (text[size - 1] == '\r' || text[size - 1] == '\n' || text[size - 1] == ' ' || text[size - 1] == '.'))
        --size;
    // Without an English text for the error its number is given, as in "Windows error 5".
    if (size == 0) return "Windows error " + std::to_string(error);
    return std::string(text, size);
}

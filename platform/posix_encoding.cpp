// The POSIX host's text encoding: decided once from the locale variables of
// the environment. A UTF-8 host is served by the built-in conversion, so that
// the most common setting needs neither a generated locale nor glibc's
// converter modules (which a statically linked program can only load from
// a glibc of its own version); any other encoding goes through the locale
// and glibc's iconv. An encoding that is neither built in nor loadable is
// never taken for Shift-JIS: text that would need converting is refused.
#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "codepage/codepage.hpp"
#include "platform/host.hpp"
#include "platform/posix_encoding.hpp"

namespace {

enum class host_encoding {
    shift_jis,  // Shift-JIS itself or the C locale: every byte passes unchanged
    utf8,       // the built-in conversion
    other,      // the locale's codeset, through iconv
    // Named by the environment, but neither built in nor loadable (no such
    // locale, no converter): only ASCII, which every encoding shares, passes
    // in; the console gets the tool's texts as in the C locale.
    unusable,
};
host_encoding encoding = host_encoding::shift_jis;
// The locale is C or POSIX, or none is set: bytes pass as with Shift-JIS,
// but nothing says which encoding they were written in.
bool c_locale = true;
// The locale's codeset while `encoding` is `other`.
const char* host_codeset = nullptr;

// The codeset as glibc compares it: letters and digits only, lower case
// ("UTF-8", "utf8" and "Utf_8" are one name). Empty when it does not fit.
void normalise_codeset(const char* begin, const char* end, char* out, std::size_t room) {
    std::size_t used = 0;
    for (const char* p = begin; p != end; ++p) {
        char c = *p;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) continue;
        if (used + 1 >= room) {
            used = 0;
            break;
        }
        out[used++] = c;
    }
    out[used] = '\0';
}

// The locale that the C library would take for LC_CTYPE: the first non-empty
// of LC_ALL, LC_CTYPE and LANG.
const char* ctype_locale_name() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return nullptr;
}

// A codeset the tool knows by its name, normalised.
bool encoding_from_codeset(const char* codeset, host_encoding& decided) {
    if (std::strcmp(codeset, "utf8") == 0) {
        decided = host_encoding::utf8;
        return true;
    }
    static const char* const shift_jis_names[] = {"shiftjis", "sjis",       "cp932", "windows31j",
                                                  "mskanji",  "csshiftjis", "ibm943"};
    for (const char* shift_jis : shift_jis_names) {
        if (std::strcmp(codeset, shift_jis) == 0) {
            decided = host_encoding::shift_jis;
            return true;
        }
    }
    return false;
}

// Decided from the locale's name alone where the name says enough, so that
// no locale file is looked for; the rest is left to the C library. A name
// that is a codeset alone ("UTF-8", as macOS sets LC_CTYPE and ssh passes
// it on) is that codeset.
bool encoding_from_locale_name(const char* name, host_encoding& decided) {
    if (name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0) {
        decided = host_encoding::shift_jis;
        return true;
    }
    const char* dot = std::strchr(name, '.');
    const char* begin = dot != nullptr ? dot + 1 : name;
    const char* at = std::strchr(begin, '@');
    char codeset[32];
    normalise_codeset(begin, at != nullptr ? at : begin + std::strlen(begin), codeset, sizeof codeset);
    return encoding_from_codeset(codeset, decided);
}

// Both converters are opened at once, so that a codeset iconv cannot serve
// (a converter module that a static program cannot load) is known before
// anything is converted.
bool converters_open();

host_encoding encoding_from_c_library() {
    const char* locale = std::setlocale(LC_CTYPE, "");
    if (locale == nullptr) return host_encoding::unusable;
    if (std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0) return host_encoding::shift_jis;
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr || *codeset == '\0') return host_encoding::unusable;
    char normalised[32];
    normalise_codeset(codeset, codeset + std::strlen(codeset), normalised, sizeof normalised);
    host_encoding known = host_encoding::unusable;
    if (encoding_from_codeset(normalised, known)) return known;
    host_codeset = codeset;
    return converters_open() ? host_encoding::other : host_encoding::unusable;
}

iconv_t cp932_to_host = reinterpret_cast<iconv_t>(-1);
iconv_t host_to_cp932 = reinterpret_cast<iconv_t>(-1);
bool cp932_to_host_tried = false;
bool host_to_cp932_tried = false;

iconv_t output_converter() {
    if (!cp932_to_host_tried) {
        cp932_to_host_tried = true;
        cp932_to_host = iconv_open(host_codeset, "CP932");
    }
    return cp932_to_host;
}

iconv_t input_converter() {
    if (!host_to_cp932_tried) {
        host_to_cp932_tried = true;
        host_to_cp932 = iconv_open("CP932", host_codeset);
    }
    return host_to_cp932;
}

bool converters_open() {
    const auto none = reinterpret_cast<iconv_t>(-1);
    return output_converter() != none && input_converter() != none;
}

bool is_ascii(const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
    return true;
}

// Converts all of `in`; false on any byte the converter refuses.
bool convert_all(iconv_t cd, const char* in, std::size_t size, std::string& out) {
    out.clear();
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in);
    std::size_t left = size;
    bool flushing = false;  // all input taken: the closing shift sequence, if any
    char chunk[256];
    for (;;) {
        char* dst = chunk;
        std::size_t room = sizeof chunk;
        const std::size_t r = flushing ? iconv(cd, nullptr, nullptr, &dst, &room) : iconv(cd, &src, &left, &dst, &room);
        out.append(chunk, static_cast<std::size_t>(dst - chunk));
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) continue;
            return false;
        }
        if (flushing) return true;
        flushing = true;
    }
}

}  // namespace

bool same_ascii_ignoring_case(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        const char ca = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 32) : *a;
        const char cb = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 32) : *b;
        if (ca != cb) return false;
    }
    return *a == *b;
}

bool is_c_locale_name(const char* name) {
    return name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

void start_encoding() {
    host_codeset = nullptr;
    const char* name = ctype_locale_name();
    c_locale = is_c_locale_name(name);
    if (!encoding_from_locale_name(name, encoding)) {
        encoding = encoding_from_c_library();
        // A name the C library takes for C itself ("C.ascii" on some systems).
        c_locale = encoding == host_encoding::shift_jis && is_c_locale_name(std::setlocale(LC_CTYPE, nullptr));
    }
}

bool host_locale_names_no_encoding() { return c_locale; }

bool host_converts_text() { return encoding != host_encoding::shift_jis; }

bool host_speaks_utf8() { return encoding == host_encoding::utf8; }

bool cp932_to_host_text(const char* text, std::size_t size, std::string& out) {
    if (encoding == host_encoding::utf8) return cp932_to_utf8(text, size, out);
    if (encoding != host_encoding::other) return false;
    return convert_all(output_converter(), text, size, out);
}

bool host_bytes_to_cp932(const char* bytes, std::size_t size, std::string& cp932) {
    if (encoding == host_encoding::utf8) return utf8_to_cp932(bytes, size, cp932);
    if (encoding == host_encoding::unusable) {
        if (!is_ascii(bytes, size)) return false;
        cp932.assign(bytes, size);
        return true;
    }
    return convert_all(input_converter(), bytes, size, cp932);
}

character_bytes host_character_bytes(const char* bytes, std::size_t size) {
    if (encoding == host_encoding::utf8) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes);
        if (utf8_is_cut(b, size)) return character_bytes::cut;
        char32_t code_point = 0;
        return utf8_decode(b, size, code_point) == size ? character_bytes::whole : character_bytes::invalid;
    }
    // Where the encoding is unknown, a byte past ASCII cannot be told to
    // start any character.
    if (encoding == host_encoding::unusable)
        return size == 1 && is_ascii(bytes, size) ? character_bytes::whole : character_bytes::invalid;
    std::mbstate_t state{};
    const std::size_t r = std::mbrlen(bytes, size, &state);
    if (r == static_cast<std::size_t>(-2)) return character_bytes::cut;
    return r == static_cast<std::size_t>(-1) ? character_bytes::invalid : character_bytes::whole;
}

// A name's bytes are shown as they stand, so they are read as the console
// reads them: as Shift-JIS where the tool's own texts go out as Shift-JIS
// (the C locale too), else in the locale's encoding.
std::size_t host_console_character(const unsigned char* bytes, std::size_t size, char32_t& code_point) {
    if (encoding == host_encoding::utf8) return utf8_decode(bytes, size, code_point);
    if (encoding != host_encoding::other) return cp932_decode(bytes, size, code_point);
    // The C library's wide characters are Unicode code points.
    std::mbstate_t state{};
    wchar_t wide = 0;
    const std::size_t r = std::mbrtowc(&wide, reinterpret_cast<const char*>(bytes), size, &state);
    if (r == 0) {
        code_point = 0;
        return 1;
    }
    if (r > size) return 0;
    code_point = static_cast<char32_t>(wide);
    return r;
}

const char* host_getenv(const char* name) { return std::getenv(name); }

bool host_text_to_cp932(const std::string& host_text, std::string& cp932) {
    if (encoding == host_encoding::shift_jis) {
        cp932 = host_text;
        return true;
    }
    return host_bytes_to_cp932(host_text.data(), host_text.size(), cp932);
}

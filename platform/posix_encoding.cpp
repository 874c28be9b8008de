// The POSIX host's text encoding: decided once from the locale of the
// environment; glibc's iconv converts between Shift-JIS and the host.
#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/host.hpp"
#include "platform/posix_encoding.hpp"

namespace {

// Null while the host speaks Shift-JIS itself or is in the C locale: then
// every byte passes unchanged and no converter is ever opened.
const char* host_codeset = nullptr;

bool is_shift_jis_codeset(const char* codeset) {
    static const char* const names[] = {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "CP932", "WINDOWS-31J",
                                        "MS_KANJI", "CSSHIFTJIS", "IBM-943", "IBM943"};
    for (const char* name : names)
        if (same_ascii_ignoring_case(codeset, name)) return true;
    return false;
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


void host_start() {
    host_codeset = nullptr;
    const char* locale = std::setlocale(LC_CTYPE, "");
    if (locale == nullptr || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0) return;
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr || *codeset == '\0' || is_shift_jis_codeset(codeset)) return;
    host_codeset = codeset;
}


bool host_converts_text() { return host_codeset != nullptr; }

bool cp932_to_host_text(const char* text, std::size_t size, std::string& out) {
    return convert_all(output_converter(), text, size, out);
}

bool host_bytes_to_cp932(const char* bytes, std::size_t size, std::string& cp932) {
    return convert_all(input_converter(), bytes, size, cp932);
}

const char* host_getenv(const char* name) { return std::getenv(name); }

bool host_text_to_cp932(const std::string& host_text, std::string& cp932) {
    if (host_codeset == nullptr) {
        cp932 = host_text;
        return true;
    }
    return convert_all(input_converter(), host_text.data(), host_text.size(), cp932);
}

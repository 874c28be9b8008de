// What the Windows host's files share of its text handling. Inside the tool
// names and the host's text are UTF-8; Windows speaks UTF-16; the header and
// piped output are Shift-JIS. Every conversion goes through the built-in
// code page tables, so no code page of the system is ever consulted.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Stands for an unpaired surrogate of a UTF-16 text in its UTF-8 form: no
// UTF-8 text holds this byte, so such a name opens nothing and such a text
// has no Shift-JIS form, instead of turning into another name or text.
constexpr char unpaired_surrogate_byte = '\xFF';

std::string utf8_from_utf16(const wchar_t* text, std::size_t size);
// False when `utf8` is not valid UTF-8.
bool utf16_from_utf8(const std::string& utf8, std::wstring& utf16);
void append_utf16(char32_t code_point, std::wstring& out);

// Shift-JIS for the console; a byte that starts no character becomes U+FFFD.
void append_utf16_from_cp932(const char* bytes, std::size_t size, std::wstring& out);
// A name in UTF-8 as a DOS prompt shows it in code page 932: a character
// that Shift-JIS lacks becomes "?".
std::string cp932_for_display(const std::string& utf8);

bool same_ascii_ignoring_case(const wchar_t* a, const wchar_t* b);

// The system's own words for an error (a GetLastError value), in English,
// without the full stop and line end that Windows puts after them.
std::string english_message(unsigned long error);

// The command line in UTF-8, as argv: null-terminated, alive as long as this.
struct utf8_arguments {
    utf8_arguments(int argc, wchar_t** argv);
    std::vector<std::string> texts;
    std::vector<char*> pointers;
};

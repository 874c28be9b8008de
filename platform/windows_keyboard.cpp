// The Windows host's keyboard: one key for the pager, words for the typed
// title and subtitle. On a console both are read as UTF-16 through the
// console input calls; any other standard input is read byte by byte and
// taken to be Shift-JIS already, as on a DOS prompt.
#include <windows.h>

#include "codepage/codepage.hpp"
#include "platform/host.hpp"
#include "platform/typed_words.hpp"
#include "platform/windows_keyboard.hpp"

namespace {

HANDLE standard_input() { return GetStdHandle(STD_INPUT_HANDLE); }

bool input_is_console() {
    DWORD mode = 0;
    const HANDLE input = standard_input();
    return input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode);
}

// What a word read ahead and gave back, kept for the next word of the run:
// bytes from a file or pipe, code points from a console.
std::string byte_pushback;
std::u32string console_pushback;
// A word was typed at the console: what is left of its line is this run's.
bool console_words_read = false;

// One byte at a time: a run takes from a shared input (a loop's file of
// titles) only what it uses.
int next_input_byte() {
    if (!byte_pushback.empty()) {
        const auto c = static_cast<unsigned char>(byte_pushback.back());
        byte_pushback.pop_back();
        return c;
    }
    const HANDLE input = standard_input();
    if (input == nullptr || input == INVALID_HANDLE_VALUE) return end_of_input;
    unsigned char c = 0;
    DWORD got = 0;
    if (ReadFile(input, &c, 1, &got, nullptr)) return got == 1 ? c : end_of_input;
    // A pipe whose writer has gone reports a broken pipe: its end, not a failure.
    const DWORD error = GetLastError();
    return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF || error == ERROR_INVALID_HANDLE ? end_of_input
                                                                                                    : input_error;
}

int read_console_unit(char32_t& unit) {
    wchar_t u = 0;
    DWORD got = 0;
    if (!ReadConsoleW(standard_input(), &u, 1, &got, nullptr)) return input_error;
    if (got == 0 || u == L'\x1A') return end_of_input;
    unit = static_cast<unsigned short>(u);
    return 1;
}

// One character typed at the console, as the console's line editing hands
// it over. Ctrl+Z ends the input there, as it does for every console
// program. An unpaired surrogate comes back as it is: it has no Shift-JIS form.
int next_console_character(char32_t& code_point) {
    if (!console_pushback.empty()) {
        code_point = console_pushback.back();
        console_pushback.pop_back();
        return 1;
    }
    const int got = read_console_unit(code_point);
    if (got <= 0 || code_point < 0xD800 || code_point > 0xDBFF) return got;
    char32_t low = 0;
    if (read_console_unit(low) <= 0) return 1;
    if (low >= 0xDC00 && low <= 0xDFFF) {
        code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
    } else {
        console_pushback.push_back(low);
    }
    return 1;
}

// Shift, Ctrl, Alt and the lock keys alone are not a key press for the pager.
bool is_modifier_key(WORD key) {
    return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL || key == VK_NUMLOCK ||
           key == VK_SCROLL || key == VK_LWIN || key == VK_RWIN;
}

void wait_console_key() {
    for (;;) {
        INPUT_RECORD record{};
        DWORD got = 0;
        if (!ReadConsoleInputW(standard_input(), &record, 1, &got)) return;
        if (got == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
            !is_modifier_key(record.Event.KeyEvent.wVirtualKeyCode))
            return;
    }
}

// The bytes just read go back where they came from when standard input is a
// file, so that they also stay for the next run (a loop's next file); a
// pipe cannot take them back, and they stay for this run only.
void give_back_bytes(const std::string& bytes) {
    const HANDLE input = standard_input();
    LARGE_INTEGER back{};
    back.QuadPart = -static_cast<LONGLONG>(bytes.size());
    if (byte_pushback.empty() && GetFileType(input) == FILE_TYPE_DISK &&
        SetFilePointerEx(input, back, nullptr, FILE_CURRENT))
        return;
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) byte_pushback.push_back(*it);
}

void keep_input_byte(char byte) { byte_pushback.push_back(byte); }

// Character by character, so that a double-byte character that does not
// fit stays whole for the next word, and in a file for the next run.
word_result read_bytes_word(std::size_t max_bytes, std::string& word) {
    const byte_input standard_input{next_input_byte, keep_input_byte, give_back_bytes};
    return read_word_of_bytes(standard_input, read_shift_jis_character, max_bytes, word);
}

// Character by character, so that the byte limit counts Shift-JIS bytes and
// a character that does not fit stays whole for the next word.
word_result read_console_word(std::size_t max_bytes, std::string& word) {
    char32_t c = 0;
    int got = next_console_character(c);
    while (got > 0 && is_word_space(c)) got = next_console_character(c);
    std::string converted;
    while (got > 0) {
        if (is_word_space(c)) {
            console_pushback.push_back(c);
            return word_result::read;
        }
        converted.clear();
        if (!cp932_encode(c, converted)) return word_result::unconvertible;
        if (word.size() + converted.size() > max_bytes) {
            console_pushback.push_back(c);
            return word_result::read;
        }
        word += converted;
        if (word.size() == max_bytes) return word_result::read;
        got = next_console_character(c);
    }
    return got == input_error ? word_result::failed : word_result::read;
}

// A paste goes on arriving after the key or the words it was typed for:
// the console's input is dropped until it has been quiet for a moment, and
// for no longer than a bound, so that input that never stops cannot hold
// the run.
constexpr DWORD quiet_moment_ms = 100;
constexpr ULONGLONG longest_drop_ms = 2000;

void drop_console_input_until_quiet() {
    const HANDLE input = standard_input();
    const ULONGLONG deadline = GetTickCount64() + longest_drop_ms;
    for (;;) {
        FlushConsoleInputBuffer(input);
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return;
        const ULONGLONG left = deadline - now;
        const DWORD wait = left < quiet_moment_ms ? static_cast<DWORD>(left) : quiet_moment_ms;
        if (WaitForSingleObject(input, wait) != WAIT_OBJECT_0) return;
    }
}

}  // namespace

// A pause waits for a person: one at the console who sees the prompt.
// Anything else (a file, a pipe, a loop's list of names) is no answer to
// it and gives nothing. Keys typed ahead and a paste are dropped, so that
// none of them answers a later pause or reaches the command prompt.
void host_wait_key() {
    host_console_flush();
    if (!input_is_console() || !host_output_is_console()) return;
    wait_console_key();
    drop_console_input_until_quiet();
}

word_result host_read_word(std::size_t max_bytes, std::string& word) {
    host_console_flush();
    word.clear();
    if (!input_is_console()) return read_bytes_word(max_bytes, word);
    console_words_read = true;
    return read_console_word(max_bytes, word);
}

void drop_typed_input() {
    if (console_words_read && input_is_console()) drop_console_input_until_quiet();
}

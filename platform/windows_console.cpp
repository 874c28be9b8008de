// The Windows host's console output. On a console the texts are shown as
// UTF-16 through WriteConsoleW, whatever code page the console is set to;
// into a file or a pipe go the Shift-JIS bytes, as on a DOS prompt.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host.hpp"
#include "platform/windows_encoding.hpp"
#include "platform/windows_keyboard.hpp"

namespace {

HANDLE output = INVALID_HANDLE_VALUE;
bool output_is_console = false;
// False on a console that cannot take escape sequences: the colours are
// left out rather than shown as text.
bool escapes_shown = true;
bool output_mode_changed = false;
bool colour_wanted = true;
DWORD saved_output_mode = 0;

char byte_buffer[8192];
std::size_t bytes_used = 0;
wchar_t wide_buffer[4096];
std::size_t wide_used = 0;

// The first error of a write to standard output; 0 while none failed. A
// process started without standard output shows as an invalid handle.
DWORD output_error = 0;

// A write that took nothing without saying why is a failure too.
void note_output_error(bool call_failed) {
    const DWORD error = call_failed ? GetLastError() : ERROR_WRITE_FAULT;
    if (output_error == 0) output_error = error == 0 ? ERROR_WRITE_FAULT : error;
}

void write_bytes_fully(const char* bytes, std::size_t size) {
    while (size > 0) {
        DWORD written = 0;
        const DWORD chunk = size > 0x10000 ? 0x10000 : static_cast<DWORD>(size);
        const bool done = WriteFile(output, bytes, chunk, &written, nullptr) != 0;
        if (!done || written == 0) {
            note_output_error(!done);
            return;
        }
        bytes += written;
        size -= written;
    }
}

void write_console_fully(const wchar_t* text, std::size_t size) {
    while (size > 0) {
        DWORD written = 0;
        const DWORD chunk = size > 0x4000 ? 0x4000 : static_cast<DWORD>(size);
        const bool done = WriteConsoleW(output, text, chunk, &written, nullptr) != 0;
        if (!done || written == 0) {
            note_output_error(!done);
            return;
        }
        text += written;
        size -= written;
    }
}

void append_bytes(const char* bytes, std::size_t size) {
    if (bytes_used + size > sizeof byte_buffer) host_console_flush();
    if (size > sizeof byte_buffer) {
        write_bytes_fully(bytes, size);
        return;
    }
    std::memcpy(byte_buffer + bytes_used, bytes, size);
    bytes_used += size;
}

void append_wide(const std::wstring& text) {
    const std::size_t room = sizeof wide_buffer / sizeof wide_buffer[0];
    if (wide_used + text.size() > room) host_console_flush();
    if (text.size() > room) {
        write_console_fully(text.data(), text.size());
        return;
    }
    std::memcpy(wide_buffer + wide_used, text.data(), text.size() * sizeof(wchar_t));
    wide_used += text.size();
}

bool is_final_byte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x40 && b <= 0x7E;
}

// Control sequences are ESC "[", parameter and intermediate bytes, and one
// final byte from 0x40 to 0x7E; in Shift-JIS no byte of a double-byte
// character is ESC, so they can be cut out byte by byte.
std::string without_escape_sequences(const char* text, std::size_t size) {
    std::string out;
    std::size_t i = 0;
    while (i < size) {
        if (text[i] == '\033' && i + 1 < size && text[i + 1] == '[') {
            i += 2;
            while (i < size && !is_final_byte(text[i])) ++i;
            ++i;
            continue;
        }
        out.push_back(text[i++]);
    }
    return out;
}

void restore_console() {
    if (output_mode_changed) SetConsoleMode(output, saved_output_mode);
    output_mode_changed = false;
}

// Ctrl+C and the console's close end the process; the colour is reset and
// the console's mode given back first.
BOOL WINAPI restore_console_and_end(DWORD) {
    if (output_is_console && escapes_shown && colour_wanted) {
        DWORD written = 0;
        WriteConsoleW(output, L"\033[m", 3, &written, nullptr);
    }
    restore_console();
    return FALSE;
}

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// A process started without a standard handle reads the end of input and
// writes to nowhere instead, as a process whose handle is the null device.
// Its output still counts as output that does not arrive.
void open_null_on_missing_standard_handles() {
    for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE handle = GetStdHandle(which);
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
        if (which == STD_OUTPUT_HANDLE) output_error = ERROR_INVALID_HANDLE;
        const HANDLE null = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
        if (null != INVALID_HANDLE_VALUE) SetStdHandle(which, null);
    }
}

}  // namespace

// The console's code page is left alone: the texts reach it as UTF-16.
void host_start() {
    open_null_on_missing_standard_handles();
    const char* no_color = host_getenv("NO_COLOR");
    colour_wanted = no_color == nullptr || *no_color == '\0';
    output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    output_is_console = output != nullptr && output != INVALID_HANDLE_VALUE && GetConsoleMode(output, &mode);
    escapes_shown = true;
    if (!output_is_console || (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return;
    if (SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
        saved_output_mode = mode;
        output_mode_changed = true;
        SetConsoleCtrlHandler(restore_console_and_end, TRUE);
    } else {
        escapes_shown = false;
    }
}

bool host_colour_wanted() { return colour_wanted; }

void host_exit(int status) {
    host_console_flush();
    drop_typed_input();
    restore_console();
    std::exit(status);
}

void host_console_text(const char* text, std::size_t size) {
    if (!output_is_console) {
        append_bytes(text, size);
        return;
    }
    std::wstring wide;
    if (escapes_shown) {
        append_utf16_from_cp932(text, size, wide);
    } else {
        const std::string plain = without_escape_sequences(text, size);
        append_utf16_from_cp932(plain.data(), plain.size(), wide);
    }
    append_wide(wide);
}

// A console is written UTF-16 made from the Shift-JIS, and a file or a pipe
// takes the Shift-JIS bytes, as from host_console_text.
void host_console_own_text(const char* shift_jis, std::size_t shift_jis_size, const char*, std::size_t) {
    host_console_text(shift_jis, shift_jis_size);
}

// Names are held as UTF-8: shown whole on a console, in Shift-JIS elsewhere.
void host_console_raw(const char* bytes, std::size_t size) {
    const std::string name(bytes, size);
    if (!output_is_console) {
        const std::string shown = cp932_for_display(name);
        append_bytes(shown.data(), shown.size());
        return;
    }
    std::wstring wide;
    if (!utf16_from_utf8(name, wide)) wide = L"?";
    append_wide(wide);
}

void host_console_utf8(const char* bytes, std::size_t size) {
    if (!output_is_console) {
        append_bytes(bytes, size);
        return;
    }
    std::wstring wide;
    if (!utf16_from_utf8(std::string(bytes, size), wide)) wide = L"?";
    append_wide(wide);
}

bool host_output_is_terminal() { return output_is_console; }

void host_console_flush() {
    if (output_is_console) {
        write_console_fully(wide_buffer, wide_used);
        wide_used = 0;
        return;
    }
    write_bytes_fully(byte_buffer, bytes_used);
    bytes_used = 0;
}

bool host_console_output_kept(std::string& why) {
    host_console_flush();
    if (output_error == 0) return true;
    why = english_message(output_error);
    return false;
}

// Host text (names, the tool's ASCII): UTF-16 on a console, Shift-JIS
// elsewhere, like the names in the output.
void host_error_line(const char* text, std::size_t size) {
    host_console_flush();
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    const std::string line = std::string(text, size) + "\n";
    if (is_console(error)) {
        std::wstring wide;
        if (!utf16_from_utf8(line, wide)) wide = L"?\n";
        DWORD written = 0;
        WriteConsoleW(error, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    const std::string shown = cp932_for_display(line);
    DWORD written = 0;
    WriteFile(error, shown.data(), static_cast<DWORD>(shown.size()), &written, nullptr);
}

bool host_output_is_console() { return output_is_console; }

// The host's console and the run's start and end. Implemented in
// posix_console.cpp or windows_console.cpp.
#pragma once

#include <cstddef>
#include <string>

// ---- Start and end of a run: *_console.cpp --------------------------------
// Opens the null device on a closed standard input, output or error (so
// that W and w read the end of input and no file opened later takes its
// place), and sets the host's text encoding from the locale of the
// environment. A write to a pipe whose reader has gone fails as any lost
// output does (SIGPIPE ignored): the run goes on and its status says so.
// Called once, before anything is opened, printed or read.
void host_start();

// False when the user asked for no colour: NO_COLOR set and not empty.
// Decided at the start.
bool host_colour_wanted();

// Ends the process after the console has been flushed.
[[noreturn]] void host_exit(int status);

// ---- Console: *_console.cpp ---------------------------------------------------
// Output is collected and written at the latest when the process ends or
// before it waits for input.

// One of the tool's own Shift-JIS texts; converted when the host's
// encoding is another one.
void host_console_text(const char* text, std::size_t size);
// One of the tool's own texts given in both its forms, its Shift-JIS bytes
// and the same characters in UTF-8: a console that takes UTF-8 gets the
// UTF-8 as it stands, any other the Shift-JIS as host_console_text gives it.
void host_console_own_text(const char* shift_jis, std::size_t shift_jis_size, const char* utf8, std::size_t utf8_size);
// Bytes that are the host's own already (file names): written as they are.
// Text from outside goes through append_shown_text with the decoder
// host_console_character (platform/host_encoding.hpp) first, so that none
// of it reaches the terminal as a control.
void host_console_raw(const char* bytes, std::size_t size);
// UTF-8 that has to reach a file or a pipe as UTF-8 on every host (JSON):
// written as it stands there, and shown as its characters on a console.
void host_console_utf8(const char* bytes, std::size_t size);
void host_console_flush();
// True when standard output is a terminal (on Windows a console), which a
// program's bytes that are no text must not reach. False when the host
// cannot tell.
bool host_output_is_terminal();
// Flushes, then tells whether everything sent to standard output reached
// it. False when a write failed (a full disk, a broken device, a standard
// output that is not open); `why` then holds what the host said, in
// English. tvsl-info asks; tvsl's console does as it always did.
bool host_console_output_kept(std::string& why);
// One line on standard error, after what the console holds so far.
void host_error_line(const char* text, std::size_t size);

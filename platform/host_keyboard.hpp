// The host's keyboard: a key waited for, a word typed. Implemented in
// posix_keyboard.cpp or windows_keyboard.cpp, each over its own byte
// source and the one word reader of typed_words.cpp.
#pragma once

#include <cstddef>
#include <string>

// ---- Keyboard: *_keyboard.cpp ------------------------------------------------
// Waits for one key, unechoed, without Enter, when standard input and
// output are both terminals: a pause waits for a person who sees its
// prompt. Otherwise it returns at once and takes nothing from the input.
// One key press is one key: every byte it sends (an arrow's escape
// sequence, a multi-byte character) is taken; keys typed ahead and the
// rest of a paste are dropped (until the terminal has been quiet for a
// moment, within a bound) before the terminal's settings come back, and
// nothing reaches the shell. A signal that ends the process while it waits
// puts the settings back and resets the colour first; Ctrl-Z gives the
// shell its settings while the tool is stopped and the wait goes on
// unechoed after it is continued.
// On POSIX the terminal is asked to bracket a paste while it waits (and
// asked no more before anything else is written, when a signal ends the
// process and while it is stopped): a bracketed paste is one key, dropped
// up to its closing bracket however slowly it comes.
void host_wait_key();

enum class word_result {
    read,           // a word, or an empty one at the end of input
    unconvertible,  // the typed text has no Shift-JIS form
    failed,         // standard input could not be read
};
// Reads one word from standard input the way "%<max>s" does: white space
// before it skipped, at most `max_bytes` bytes of Shift-JIS, the rest left
// for the next read. Whole characters only: a double-byte character that
// does not fit is left for the next word, and from a regular file it is
// given back to the file, for the next run that reads it.
// From a terminal, what is left of the typed line and anything typed ahead
// belong to this run: the echo and line editing stay the terminal's, and
// when the process ends, however it ends, that input is dropped (when it
// ends by itself, also the rest of a paste still arriving, until the
// terminal has been quiet for a moment) so that none of it runs as a
// shell command. A signal that ends the process while a word is typed
// resets the colour first. From a pipe or a file the rest stays for the
// next run.
// On POSIX, with standard output a terminal too, control characters are
// echoed as they are and the terminal is asked to bracket a paste while
// the word is typed, as host_wait_key does: a bracketed paste stands for
// its first word, as if only that had been typed, and the rest of it is
// dropped up to its closing bracket however slowly it comes.
word_result host_read_word(std::size_t max_bytes, std::string& word);

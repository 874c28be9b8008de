// Texts made from each file's own path: "{name}", "{stem}" and "{dir}" in
// --author, --title and --subtitle stand for parts of the name the file
// is reached by; "{{" and "}}" are braces of the text itself.
#pragma once

#include <string>
#include <string_view>

#include "set/text_encoding.hpp"

// The template is read in characters of `encoding`, the text's own: the
// second byte of a Shift-JIS character (0x7B in 本, ボ) is no brace.

// Whether `text` is a valid template; `problem` then says nothing. False,
// with the reason in `problem` ("a { without its }"), for any other brace;
// what it quotes of the text is shown escaped (append_shown_given_text).
// A text that no encoding is said for is not looked at: its conversion
// refuses it, saying why.
bool check_path_template(std::string_view text, text_encoding encoding, std::string& problem);

// True when the text uses a part of the path (and so differs per file).
bool uses_path_parts(std::string_view text, text_encoding encoding);

// The text with "{{" and "}}" as single braces, and no part of a path put
// in: what is checked and converted before the first file.
std::string template_without_parts(std::string_view text, text_encoding encoding);

// The parts of the name that a file is reached by.
struct path_parts {
    std::string name;  // the last component
    std::string stem;  // the name less its last extension (".P2")
    std::string dir;   // the folder holding the file
};

// Splits `file_name`. A name with no folder before it, or one whose folder
// ends in "." or "..", takes its folder from `current_folder` (the current
// folder's full path), which is only asked for then; null when it cannot
// be told, with the reason in `why`.
bool split_path(std::string_view file_name, std::string (*current_folder)(const char*& why), path_parts& parts,
                const char*& why);

// The template with its parts put in.
std::string expand_path_template(std::string_view text, text_encoding encoding, const path_parts& parts);

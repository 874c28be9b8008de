#include "set/path_values.hpp"

#include <cstring>

#include "platform/host.hpp"

namespace {

struct part_name {
    std::string_view spelled;  // with its braces
    std::string path_parts::*part;
};

const part_name part_names[] = {
    {"{name}", &path_parts::name},
    {"{stem}", &path_parts::stem},
    {"{dir}", &path_parts::dir},
};

// The part that `text` starts with at `at`, or null.
const part_name* part_at(std::string_view text, std::size_t at) {
    for (const part_name& p : part_names) {
        if (text.substr(at, p.spelled.size()) == p.spelled) return &p;
    }
    return nullptr;
}

bool is_separator(char c) { return std::strchr(host_directory_separators, c) != nullptr; }

// The count of bytes of the character at `at`: one for a byte that is
// no character of the encoding.
std::size_t character_length(std::string_view text, std::size_t at, character_decoder characters) {
    char32_t unused = 0;
    const std::size_t length =
        characters(reinterpret_cast<const unsigned char*>(text.data()) + at, text.size() - at, unused);
    return length == 0 ? 1 : length;
}

// Whether the character at `at` is the ASCII character `c` itself.
bool brace_at(std::string_view text, std::size_t at, char c, character_decoder characters) {
    return at < text.size() && text[at] == c && character_length(text, at, characters) == 1;
}

// The place of the first '}' that is a character of its own after `from`,
// or npos.
std::size_t closing_brace(std::string_view text, std::size_t from, character_decoder characters) {
    for (std::size_t i = from; i < text.size(); i += character_length(text, i, characters)) {
        if (brace_at(text, i, '}', characters)) return i;
    }
    return std::string_view::npos;
}

// Walks the template: `literal` for each character of the text itself,
// `part` for each part named. False at the first brace that is neither.
// The parts' names are ASCII after a brace, which no encoding reads as
// part of a longer character.
template <class Literal, class Part>
bool walk_template(std::string_view text, text_encoding encoding, Literal&& literal, Part&& part,
                   std::string& problem) {
    const character_decoder characters = given_text_characters(encoding);
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = character_length(text, i, characters);
        const char c = length == 1 ? text[i] : '\0';
        if ((c == '{' || c == '}') && brace_at(text, i + 1, c, characters)) {
            literal(text.substr(i, 1));
            i += 2;
        } else if (c == '{') {
            const part_name* named = part_at(text, i);
            if (named == nullptr) {
                const std::size_t close = closing_brace(text, i + 1, characters);
                if (close == std::string_view::npos) {
                    problem.assign("a { without its } (write {{ for a brace)");
                } else {
                    problem.clear();
                    append_shown_given_text(text.substr(i, close + 1 - i), encoding, problem);
                    problem.append(" is none of {name}, {stem} and {dir} (write {{ for a brace)");
                }
                return false;
            }
            part(*named);
            i += named->spelled.size();
        } else if (c == '}') {
            problem = "a } without its { (write }} for a brace)";
            return false;
        } else {
            literal(text.substr(i, length));
            i += length;
        }
    }
    return true;
}

// The last component of a path that may end in separators; empty for the
// root alone.
std::string_view last_component(std::string_view path) {
    std::size_t end = path.size();
    while (end > 0 && is_separator(path[end - 1])) --end;
    std::size_t begin = end;
    while (begin > 0 && !is_separator(path[begin - 1])) --begin;
    return path.substr(begin, end - begin);
}

// The name of the folder `path` leads to when it is followed from the
// current folder `current`, taken apart by its names: "." stays, ".."
// goes up one.
std::string folder_reached(std::string_view current, std::string_view path) {
    std::string at(current);
    std::size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && is_separator(path[i])) ++i;
        std::size_t end = i;
        while (end < path.size() && !is_separator(path[end])) ++end;
        const std::string_view step = path.substr(i, end - i);
        if (step == "..") {
            const std::string_view last = last_component(at);
            std::size_t cut = last.empty() ? at.size() : static_cast<std::size_t>(last.data() - at.data());
            while (cut > 1 && is_separator(at[cut - 1])) --cut;
            at.resize(cut);
        } else if (!step.empty() && step != ".") {
            if (!at.empty() && !is_separator(at.back())) at.push_back(host_directory_separators[0]);
            at.append(step);
        }
        i = end;
    }
    return std::string(last_component(at));
}

}  // namespace

bool check_path_template(std::string_view text, text_encoding encoding, std::string& problem) {
    problem.clear();
    if (text_encoding_unsaid(text, encoding)) return true;
    return walk_template(
        text, encoding, [](std::string_view) {}, [](const part_name&) {}, problem);
}

bool uses_path_parts(std::string_view text, text_encoding encoding) {
    bool uses = false;
    std::string unused;
    walk_template(
        text, encoding, [](std::string_view) {}, [&](const part_name&) { uses = true; }, unused);
    return uses;
}

std::string template_without_parts(std::string_view text, text_encoding encoding) {
    std::string out;
    std::string unused;
    walk_template(
        text, encoding, [&](std::string_view c) { out.append(c); }, [](const part_name&) {}, unused);
    return out;
}

std::string expand_path_template(std::string_view text, text_encoding encoding, const path_parts& parts) {
    std::string out;
    std::string unused;
    walk_template(
        text, encoding, [&](std::string_view c) { out.append(c); },
        [&](const part_name& p) { out.append(parts.*(p.part)); }, unused);
    return out;
}

bool split_path(std::string_view file_name, std::string (*current_folder)(const char*& why), path_parts& parts,
                const char*& why) {
    std::size_t slash = file_name.size();
    while (slash > 0 && !is_separator(file_name[slash - 1])) --slash;
    std::string_view folder = file_name.substr(0, slash);
    std::string_view name = file_name.substr(slash);
    // "C:x" names the entry x of drive C's current folder.
    if (folder.empty() && host_directory_ends[std::strlen(host_directory_ends) - 1] == ':' && name.size() >= 2 &&
        name[1] == ':') {
        name.remove_prefix(2);
    }
    parts.name.assign(name);
    const std::size_t dot = name.rfind('.');
    parts.stem.assign(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
    const std::string_view last = last_component(folder);
    if (!last.empty() && last != "." && last != "..") {
        parts.dir.assign(last);
        return true;
    }
    // The root itself has no name to take.
    if (!folder.empty() && last.empty()) {
        parts.dir.clear();
        return true;
    }
    const std::string current = current_folder(why);
    if (why != nullptr) return false;
    parts.dir = folder_reached(current, folder);
    return true;
}

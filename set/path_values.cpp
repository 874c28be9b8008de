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

// Walks the template: `literal` for each character of the text itself,
// `part` for each part named. False at the first brace that is neither.
template <class Literal, class Part>
bool walk_template(std::string_view text, Literal&& literal, Part&& part, std::string& problem) {
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
            literal(c);
            i += 2;
        } else if (c == '{') {
            const part_name* named = part_at(text, i);
            if (named == nullptr) {
                const std::size_t close = text.find('}', i);
                if (close == std::string_view::npos) {
                    problem.assign("a { without its } (write {{ for a brace)");
                } else {
                    problem.assign(text.substr(i, close + 1 - i));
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
            literal(c);
            ++i;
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

bool check_path_template(std::string_view text, std::string& problem) {
    problem.clear();
    return walk_template(
        text, [](char) {}, [](const part_name&) {}, problem);
}

bool uses_path_parts(std::string_view text) {
    bool uses = false;
    std::string unused;
    walk_template(
        text, [](char) {}, [&](const part_name&) { uses = true; }, unused);
    return uses;
}

std::string template_without_parts(std::string_view text) {
    std::string out;
    std::string unused;
    walk_template(
        text, [&](char c) { out.push_back(c); }, [](const part_name&) {}, unused);
    return out;
}

std::string expand_path_template(std::string_view text, const path_parts& parts) {
    std::string out;
    std::string unused;
    walk_template(
        text, [&](char c) { out.push_back(c); }, [&](const part_name& p) { out.append(parts.*(p.part)); }, unused);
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

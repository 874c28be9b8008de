#include "header/p2_walk.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// What the walk keeps of a directory: only what it visits or goes into.
struct kept_entry {
    std::string name;
    bool directory = false;
};

// A directory the walk is in: held open, so that everything below is found
// through it; where its own name ends in the walk's path; and the entries
// still to come, the next one last, so that each is let go once it is
// taken.
struct walk_level {
    int directory = -1;
    std::size_t path_size = 0;
    std::vector<kept_entry> to_come;
};

std::string why_unlisted(directory_list result) {
    return result == directory_list::denied ? "permission denied" : with_failure_reason("cannot be read");
}

// A directory that the listing found and that is gone, or is a file or a
// link by now, cannot be read either; the host says which.
std::string why_unopened(directory_open result) {
    return result == directory_open::denied ? "permission denied" : with_failure_reason("cannot be read");
}

// `path` cut back to the directory of `level`, and `entry` put below it.
void go_to_entry(std::string& path, const walk_level& level, const std::string& entry) {
    path.resize(level.path_size);
    if (!path.empty() && std::strchr(host_directory_ends, path.back()) == nullptr)
        path.push_back(host_directory_separators[0]);
    path += entry;
}

// std::string orders by unsigned bytes, so the order is the same for every
// host and locale; the last name comes first, to be taken last.
directory_list list_kept(int directory, std::vector<kept_entry>& kept) {
    const directory_list result = host_list_directory(directory, [&kept](const char* entry, entry_kind kind) {
        if (kind == entry_kind::directory) {
            kept.push_back({entry, true});
        } else if (kind == entry_kind::regular && has_p2_extension(entry)) {
            kept.push_back({entry, false});
        }
    });
    std::ranges::sort(kept, std::ranges::greater{}, &kept_entry::name);
    return result;
}

// The directory `path`, open as `directory`, becomes the walk's deepest
// level once its entries are listed. One that cannot be listed is visited
// as a failure and closed.
void enter_directory(int directory, const std::string& path, std::vector<walk_level>& levels, const p2_visitor& visit) {
    if (host_ending_signal() != 0) {
        host_close_directory(directory);
        return;
    }
    walk_level level{directory, path.size(), {}};
    const directory_list listed = list_kept(directory, level.to_come);
    if (listed != directory_list::listed) {
        visit(path, file_place{}, why_unlisted(listed).c_str());
        host_close_directory(directory);
        return;
    }
    levels.push_back(std::move(level));
}

void close_levels(std::vector<walk_level>& levels) {
    while (!levels.empty()) {
        host_close_directory(levels.back().directory);
        levels.pop_back();
    }
}

// Depth first, with the levels on a stack of their own rather than the
// program's, and one path for all of them: a tree thousands of levels deep
// costs its longest path and the entries still to come, never a path a
// level. A level with nothing more to come is closed as soon as the
// directory below it is open, so a long chain of directories holds two
// open at most.
// A signal that ends the batch stops it before the next listing or entry.
void walk_tree(int top, std::string& path, const p2_visitor& visit) {
    std::vector<walk_level> levels;
    enter_directory(top, path, levels, visit);
    while (!levels.empty() && host_ending_signal() == 0) {
        walk_level& level = levels.back();
        if (level.to_come.empty()) {
            host_close_directory(level.directory);
            levels.pop_back();
            continue;
        }
        const kept_entry entry = std::move(level.to_come.back());
        level.to_come.pop_back();
        go_to_entry(path, level, entry.name);
        if (!entry.directory) {
            visit(path, file_place{level.directory, entry.name.c_str()}, nullptr);
            continue;
        }
        int inner = -1;
        const directory_open opened = host_open_directory_at(level.directory, entry.name.c_str(), inner);
        if (opened != directory_open::opened) {
            visit(path, file_place{}, why_unopened(opened).c_str());
            continue;
        }
        if (level.to_come.empty()) {
            host_close_directory(level.directory);
            levels.pop_back();
        }
        enter_directory(inner, path, levels, visit);
    }
    close_levels(levels);
}

}  // namespace

bool has_p2_extension(const std::string& name) {
    const std::size_t size = name.size();
    return size >= 3 && name[size - 3] == '.' && (name[size - 2] == 'P' || name[size - 2] == 'p') &&
           name[size - 1] == '2';
}

void walk_p2_files(const std::string& given, bool recursive, const p2_visitor& visit) {
    const file_place as_given{host_working_directory, given.c_str()};
    if (!recursive) {
        visit(given, as_given, nullptr);
        return;
    }
    int directory = -1;
    const directory_open opened = host_open_directory(given.c_str(), directory);
    if (opened == directory_open::not_directory) {
        visit(given, as_given, nullptr);
    } else if (opened != directory_open::opened) {
        visit(given, file_place{}, why_unopened(opened).c_str());
    } else {
        std::string path = given;
        walk_tree(directory, path, visit);
    }
}

std::string with_failure_reason(std::string_view what) {
    const char* reason = host_failure_reason();
    std::string text(what);
    if (reason[0] != '\0') {
        text.append(": ");
        text.append(reason);
    }
    return text;
}

std::string open_failure_text(look_open result) {
    switch (result) {
        case look_open::opened: return "";
        case look_open::missing: return "no such file";
        case look_open::not_regular: return "not a regular file";
        case look_open::changed: return "changed while it was opened";
        case look_open::outside: return "leads outside the directory walked";
        case look_open::through_link: return "leads through a link: left alone";
        case look_open::denied: return "permission denied";
        case look_open::failed: break;
    }
    return with_failure_reason("cannot be opened");
}

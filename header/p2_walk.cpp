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

bool operator<(const kept_entry& a, const kept_entry& b) { return a.name < b.name; }

// Reused: a failure line is said before the next one is made.
std::string failure_text;

const char* why_unlisted(directory_list result) {
    return result == directory_list::denied ? "permission denied" : with_failure_reason("cannot be read");
}

// A directory that the listing found but that is no longer one to go
// into (a link put in its place) says nothing of its own.
const char* why_unopened(directory_open result) {
    if (result == directory_open::denied) return "permission denied";
    return result == directory_open::failed ? with_failure_reason("cannot be read") : "cannot be read";
}

std::string joined(const std::string& directory, const std::string& entry) {
    std::string path;
    path.reserve(directory.size() + 1 + entry.size());
    path = directory;
    if (!path.empty() && std::strchr(host_directory_ends, path.back()) == nullptr)
        path.push_back(host_directory_separators[0]);
    path += entry;
    return path;
}

// std::string orders by unsigned bytes, so the order is the same for every
// host and locale.
directory_list list_kept(int directory, std::vector<kept_entry>& kept) {
    const directory_list result = host_list_directory(directory, [&kept](const char* entry, entry_kind kind) {
        if (kind == entry_kind::directory) {
            kept.push_back({entry, true});
        } else if (kind == entry_kind::regular && has_p2_extension(entry)) {
            kept.push_back({entry, false});
        }
    });
    std::sort(kept.begin(), kept.end());
    return result;
}

// The directory `path`, open as `directory`, and everything below it.
// A signal that ends the batch stops it before the next listing or entry.
void walk_directory(int directory, const std::string& path, const p2_visitor& visit) {
    if (host_ending_signal() != 0) return;
    std::vector<kept_entry> entries;
    const directory_list listed = list_kept(directory, entries);
    if (listed != directory_list::listed) {
        visit(path, file_place{}, why_unlisted(listed));
        return;
    }
    for (const kept_entry& entry : entries) {
        if (host_ending_signal() != 0) return;
        const std::string below = joined(path, entry.name);
        if (!entry.directory) {
            visit(below, file_place{directory, entry.name.c_str()}, nullptr);
            continue;
        }
        int inner = -1;
        const directory_open opened = host_open_directory_at(directory, entry.name.c_str(), inner);
        if (opened != directory_open::opened) {
            visit(below, file_place{}, why_unopened(opened));
            continue;
        }
        walk_directory(inner, below, visit);
        host_close_directory(inner);
    }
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
        visit(given, file_place{}, why_unopened(opened));
    } else {
        walk_directory(directory, given, visit);
        host_close_directory(directory);
    }
}

const char* with_failure_reason(const char* what) {
    const char* reason = host_failure_reason();
    failure_text.assign(what);
    if (reason[0] != '\0') {
        failure_text.append(": ");
        failure_text.append(reason);
    }
    return failure_text.c_str();
}

const char* open_failure_text(look_open result) {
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

#include "header/p2_walk.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/host.hpp"

namespace {

using visitor = std::function<void(const std::string& name, const char* why)>;

// What the walk keeps of a directory: only what it visits or goes into.
struct kept_entry {
    std::string name;
    bool directory = false;
};

bool operator<(const kept_entry& a, const kept_entry& b) { return a.name < b.name; }

const char* why_unlisted(directory_list result) {
    return result == directory_list::denied ? "permission denied" : "cannot be read";
}

std::string joined(const std::string& directory, const std::string& entry) {
    std::string path;
    path.reserve(directory.size() + 1 + entry.size());
    path = directory;
    if (!path.empty() && std::strchr(host_directory_ends, path.back()) == nullptr) path.push_back(host_directory_separators[0]);
    path += entry;
    return path;
}

// std::string orders by unsigned bytes, so the order is the same for every
// host and locale.
directory_list list_kept(const std::string& directory, bool follow_link, std::vector<kept_entry>& kept) {
    const directory_list result = host_list_directory(directory, follow_link, [&kept](const char* entry, entry_kind kind) {
        if (kind == entry_kind::directory) {
            kept.push_back({entry, true});
        } else if (kind == entry_kind::regular && has_p2_extension(entry)) {
            kept.push_back({entry, false});
        }
    });
    std::sort(kept.begin(), kept.end());
    return result;
}

void walk_entries(const std::string& directory, const std::vector<kept_entry>& entries, const visitor& visit) {
    for (const kept_entry& entry : entries) {
        if (host_ending_signal() != 0) return;
        const std::string path = joined(directory, entry.name);
        if (!entry.directory) {
            visit(path, nullptr);
            continue;
        }
        // Listed as a directory, so a link by that name now is a swap made
        // meanwhile: not followed.
        std::vector<kept_entry> below;
        const directory_list result = list_kept(path, false, below);
        if (result == directory_list::listed) {
            walk_entries(path, below, visit);
        } else {
            visit(path, why_unlisted(result));
        }
    }
}

}  // namespace

bool has_p2_extension(const std::string& name) {
    const std::size_t size = name.size();
    return size >= 3 && name[size - 3] == '.' && (name[size - 2] == 'P' || name[size - 2] == 'p') && name[size - 1] == '2';
}

void walk_p2_files(const std::string& given, bool recursive, const visitor& visit) {
    if (!recursive) {
        visit(given, nullptr);
        return;
    }
    std::vector<kept_entry> entries;
    const directory_list result = list_kept(given, true, entries);
    if (result == directory_list::not_directory) {
        visit(given, nullptr);
    } else if (result == directory_list::listed) {
        walk_entries(given, entries, visit);
    } else {
        visit(given, why_unlisted(result));
    }
}

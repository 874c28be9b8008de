// Every include of the rooms' sources against HACKING.md's picture of the
// rooms. The rules are read from HACKING.md itself: the list under its
// picture ("ROOM/ -> ROOMS BELOW IT"), so that the picture, the list and
// the code cannot drift apart without this test failing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path source_dir = TVSL_SOURCE_DIR;

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// HACKING.md's "## Rooms" section, up to the next section of that level.
std::string rooms_section() {
    const std::string hacking = file_text(source_dir / "HACKING.md");
    const std::size_t begin = hacking.find("\n## Rooms\n");
    if (begin == std::string::npos) return "";
    const std::size_t end = hacking.find("\n## ", begin + 1);
    return hacking.substr(begin, end - begin);
}

// Each room with the rooms drawn just below it, from the list's lines
// "ROOM/ -> ROOM/ ROOM/"; a room at the bottom has an empty list.
std::map<std::string, std::set<std::string>> drawn_lines(const std::string& section) {
    std::map<std::string, std::set<std::string>> below;
    const std::regex line_form(R"(^ *([a-z_]+)/ +->((?: +[a-z_]+/)*) *$)");
    std::istringstream lines(section);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch match;
        if (!std::regex_match(line, match, line_form)) continue;
        std::set<std::string>& rooms = below[match[1].str()];
        std::istringstream names(match[2].str());
        std::string name;
        while (names >> name) rooms.insert(name.substr(0, name.size() - 1));
    }
    return below;
}

// The rooms the picture names: the words ending in '/' of the section's
// first fenced block.
std::set<std::string> pictured_rooms(const std::string& section) {
    std::set<std::string> rooms;
    const std::size_t begin = section.find("```\n");
    if (begin == std::string::npos) return rooms;
    const std::size_t end = section.find("```", begin + 4);
    const std::string picture = section.substr(begin, end - begin);
    const std::regex room_name(R"(([a-z_]+)/)");
    for (std::sregex_iterator it(picture.begin(), picture.end(), room_name), last; it != last; ++it) {
        rooms.insert((*it)[1].str());
    }
    return rooms;
}

// Every room a room may include: those it reaches down the drawn lines.
std::set<std::string> reachable(const std::map<std::string, std::set<std::string>>& below, const std::string& room) {
    std::set<std::string> reached;
    std::vector<std::string> open{room};
    while (!open.empty()) {
        const std::string next = open.back();
        open.pop_back();
        const auto found = below.find(next);
        if (found == below.end()) continue;
        for (const std::string& lower : found->second) {
            if (reached.insert(lower).second) open.push_back(lower);
        }
    }
    return reached;
}

// The top-level folders that hold C++ sources: the rooms as they are on
// disk. The tests and the build folders are outside the rooms.
std::set<std::string> rooms_on_disk() {
    std::set<std::string> rooms;
    for (const fs::directory_entry& entry : fs::directory_iterator(source_dir)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_directory() || name == "tests" || name.starts_with("build") || name.starts_with(".")) continue;
        for (const fs::directory_entry& file : fs::directory_iterator(entry.path())) {
            const std::string extension = file.path().extension().string();
            if (extension == ".cpp" || extension == ".hpp") {
                rooms.insert(name);
                break;
            }
        }
    }
    return rooms;
}

struct include_line {
    std::string file;  // "room/name.cpp"
    int line;
    std::string target;  // what the quotes or the angle brackets hold
    bool quoted;
};

bool is_product_source(const fs::path& path) {
    const std::string name = path.filename().string();
    const std::string extension = path.extension().string();
    return (extension == ".cpp" || extension == ".hpp") && !name.ends_with("_test.cpp");
}

// The includes of the rooms' product sources, the unit tests beside them
// left out.
std::vector<include_line> product_includes(const std::set<std::string>& rooms) {
    std::vector<include_line> found;
    const std::regex include_form(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    for (const std::string& room : rooms) {
        std::vector<fs::path> files;
        for (const fs::directory_entry& file : fs::directory_iterator(source_dir / room)) {
            if (file.is_regular_file() && is_product_source(file.path())) files.push_back(file.path());
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            std::istringstream lines(file_text(file));
            std::string line;
            for (int number = 1; std::getline(lines, line); ++number) {
                std::smatch match;
                if (!std::regex_search(line, match, include_form)) continue;
                found.push_back({room + "/" + file.filename().string(), number, match[2].str(), match[1].str() == "\""});
            }
        }
    }
    return found;
}

std::string room_of(const std::string& path) {
    const std::size_t slash = path.find('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

// A source and its header are one unit: "set/undo.cpp" and "set/undo.hpp"
// are "set/undo".
std::string unit_of(const std::string& path) { return path.substr(0, path.rfind('.')); }

std::string where(const include_line& include) {
    return include.file + ":" + std::to_string(include.line) + ": #include " + (include.quoted ? "\"" : "<") +
           include.target + (include.quoted ? "\"" : ">");
}

// What the build runs on the build machine (HACKING.md, codepage/): not a
// part of the programs, so it may call the build machine's iconv.
const std::set<std::string> build_machine_programs = {"codepage/cp932_tables.cpp", "codepage/shift_jis_texts.cpp"};

// The libraries a room is built on (HACKING.md): their headers are no host's.
const std::map<std::string, std::set<std::string>> room_libraries = {{"workbook", {"zlib.h"}}};

bool is_room_library(const std::string& room, const std::string& header) {
    const auto found = room_libraries.find(room);
    return found != room_libraries.end() && found->second.count(header) != 0;
}

class rooms_picture : public ::testing::Test {
protected:
    void SetUp() override {
        section = rooms_section();
        ASSERT_FALSE(section.empty()) << "HACKING.md has no Rooms section";
        below = drawn_lines(section);
        ASSERT_FALSE(below.empty()) << "HACKING.md's Rooms section lists no room's lines (ROOM/ -> ROOM/ ...)";
    }

    std::set<std::string> listed_rooms() const {
        std::set<std::string> rooms;
        for (const auto& [room, lower] : below) {
            rooms.insert(room);
            rooms.insert(lower.begin(), lower.end());
        }
        return rooms;
    }

    std::string section;
    std::map<std::string, std::set<std::string>> below;
};

TEST_F(rooms_picture, its_list_names_the_rooms_of_the_picture_and_of_the_disk) {
    const std::set<std::string> listed = listed_rooms();
    for (const std::string& room : listed) {
        EXPECT_EQ(below.count(room), 1u) << room << "/ is drawn below a room but has no line of its own";
    }
    EXPECT_EQ(listed, pictured_rooms(section)) << "the list under HACKING.md's picture names other rooms than it";
    EXPECT_EQ(listed, rooms_on_disk()) << "the rooms on disk are not those of HACKING.md's picture";
}

TEST_F(rooms_picture, has_no_room_below_itself) {
    for (const auto& [room, lower] : below) {
        EXPECT_EQ(reachable(below, room).count(room), 0u) << room << "/ is drawn below itself";
    }
}

TEST_F(rooms_picture, every_include_of_a_room_points_down_it) {
    const std::set<std::string> rooms = listed_rooms();
    for (const include_line& include : product_includes(rooms)) {
        if (!include.quoted) continue;
        const std::string from = room_of(include.file);
        const std::string to = room_of(include.target);
        if (to.empty()) {
            // Only what the build generates is included by its bare name.
            EXPECT_FALSE(fs::exists(source_dir / from / include.target))
                << where(include) << ": name a room's file by its room";
            continue;
        }
        if (to == from) continue;
        EXPECT_EQ(rooms.count(to), 1u) << where(include) << ": " << to << "/ is no room of HACKING.md";
        EXPECT_EQ(reachable(below, from).count(to), 1u)
            << where(include) << ": " << to << "/ is not below " << from << "/ in HACKING.md's picture";
    }
}

TEST_F(rooms_picture, leaves_the_host_to_platform) {
    const std::regex private_header(R"(^platform/(posix|windows)_)");
    for (const include_line& include : product_includes(listed_rooms())) {
        const std::string from = room_of(include.file);
        if (from == "platform") continue;
        if (include.quoted) {
            EXPECT_FALSE(std::regex_search(include.target, private_header))
                << where(include) << ": a host's private header outside platform/";
            continue;
        }
        // The C++ library's headers have neither a suffix nor a folder; a
        // host's (<unistd.h>, <sys/stat.h>, <windows.h>) have one of them.
        const bool host_header = include.target.find('.') != std::string::npos ||
                                 include.target.find('/') != std::string::npos;
        if (host_header && build_machine_programs.count(include.file) == 0 && !is_room_library(from, include.target)) {
            ADD_FAILURE() << where(include) << ": a host's header outside platform/";
        }
    }
}

TEST_F(rooms_picture, has_no_two_units_that_include_each_other) {
    std::map<std::string, std::set<std::string>> includes;
    for (const include_line& include : product_includes(listed_rooms())) {
        if (include.quoted && !room_of(include.target).empty()) {
            const std::string from = unit_of(include.file);
            const std::string to = unit_of(include.target);
            if (from != to) includes[from].insert(to);
        }
    }
    for (const auto& [unit, _] : includes) {
        EXPECT_EQ(reachable(includes, unit).count(unit), 0u) << unit << " includes itself through others";
    }
}

}  // namespace

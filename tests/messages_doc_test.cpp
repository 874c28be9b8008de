// Every text the tool prints is in docs/messages.md, so that a reader of the
// Japanese texts finds what each means. The texts are read from
// console/texts.cpp itself, not from a list of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tvsl_version.hpp"

namespace {

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The string literals of a C++ source, escapes resolved ("\033" and "\n"
// as their bytes), one entry each; the literals of #include lines left out.
std::vector<std::string> string_literals(const std::string& source) {
    std::vector<std::string> found;
    std::istringstream lines(source);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("#include", 0) == 0 || line.rfind("//", 0) == 0) continue;
        for (std::size_t at = line.find('"'); at != std::string::npos; at = line.find('"', at + 1)) {
            std::string text;
            for (++at; at < line.size() && line[at] != '"'; ++at) {
                if (line[at] != '\\') {
                    text.push_back(line[at]);
                    continue;
                }
                ++at;
                if (line[at] == 'n') {
                    text.push_back('\n');
                } else if (line.compare(at, 3, "033") == 0) {
                    text.push_back('\033');
                    at += 2;
                } else {
                    text.push_back(line[at]);
                }
            }
            found.push_back(text);
        }
    }
    return found;
}

// What a reader sees of a text: no colour or cursor sequences, no line
// breaks, no blanks at either end.
std::string as_seen(const std::string& text) {
    std::string seen;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\033' && i + 1 < text.size() && text[i + 1] == '[') {
            i += 2;
            while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7E)) ++i;
            continue;
        }
        seen.push_back(text[i] == '\n' ? ' ' : text[i]);
    }
    const std::size_t first = seen.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return seen.substr(first, seen.find_last_not_of(' ') - first + 1);
}

// The README and every page of the guide: wherever a banner is shown.
std::vector<std::filesystem::path> documents() {
    std::vector<std::filesystem::path> found{TVSL_SOURCE_DIR "/README.md"};
    for (const auto& entry : std::filesystem::directory_iterator(TVSL_SOURCE_DIR "/docs")) {
        if (entry.path().extension() == ".md") found.push_back(entry.path());
    }
    std::sort(found.begin() + 1, found.end());
    return found;
}

TEST(messages_table, names_every_text_of_the_tool) {
    const std::string section = file_text(TVSL_SOURCE_DIR "/docs/messages.md");
    ASSERT_NE(section.find("\n## tvsl's messages\n"), std::string::npos) << "docs/messages.md has no table of tvsl's texts";
    const std::vector<std::string> texts = string_literals(file_text(TVSL_SOURCE_DIR "/console/texts.cpp"));
    ASSERT_GT(texts.size(), 60u);
    for (const std::string& text : texts) {
        const std::string seen = as_seen(text);
        if (seen.empty()) continue;
        EXPECT_NE(section.find(seen), std::string::npos) << "not in docs/messages.md: " << seen;
    }
}

// The README and the guide show the banner of this release wherever they
// show a banner; the README's quick start and the Messages table show one.
TEST(messages_table, shows_the_banner_of_this_release) {
    const std::string banner = "[Tavisel 98] Version ";
    const std::string release = TVSL_VERSION "  " TVSL_RELEASE_DATE "  ";
    int shown_in_readme = 0;
    int shown_in_messages = 0;
    for (const std::filesystem::path& document : documents()) {
        const std::string text = file_text(document.string());
        for (std::size_t at = text.find(banner); at != std::string::npos; at = text.find(banner, at + 1)) {
            if (document.filename() == "README.md") ++shown_in_readme;
            if (document.filename() == "messages.md") ++shown_in_messages;
            const std::size_t line_end = text.find('\n', at);
            EXPECT_EQ(text.compare(at + banner.size(), release.size(), release), 0)
                << document.filename() << " shows another release's banner: " << text.substr(at, line_end - at);
        }
    }
    EXPECT_GT(shown_in_readme, 0);
    EXPECT_GT(shown_in_messages, 0);
}

}  // namespace

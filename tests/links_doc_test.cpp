// Every relative link of the README and of the guide in docs/ leads to a
// file of the source tree, and a link with an #anchor to a heading of it, as
// GitHub names its headings. The installed tree holds the same files below
// share/doc/tvsl/, so a link that holds here holds there too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string rather than an error, so callers see it as a document with no links and no headings.
std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// One link as written: target keeps any #anchor, and line counts from 1 in the whole document.
struct doc_link {
    std::string target;
    int line;
};

// A line of a code block shows text; a link there is no link.
bool opens_or_closes_fence(const std::string& line) {
    // The npos test has to come first, because compare throws std::out_of_range for a start beyond
    // the string, as on an empty or blank line.
    return line.find_first_not_of(' ') != std::string::npos && line.compare(line.find_first_not_of(' '), 3, "```") == 0;
}
// rfind with position 0 can match only at the start, so this is a prefix test.
bool indented_code(const std::string& line) { return line.rfind("    ", 0) == 0 || line.rfind("\t", 0) == 0; }

// Each backtick flips the state, which starts afresh on every line. Text between backticks goes,
// but a link around a span survives: "[`x`](y.md)" becomes "[](y.md)" and still holds the "]("
// that relative_links looks for.
std::string without_code_spans(const std::string& line) {
    std::string kept;
    bool in_code = false;
    for (const char c : line) {
        if (c == '`') {
            in_code = !in_code;
            continue;
        }
        if (!in_code) kept.push_back(c);
    }
    return kept;
}

// The lines of MARKDOWN outside code blocks, each with its number.
std::vector<std::pair<int, std::string>> prose_lines(const std::string& markdown) {
    std::vector<std::pair<int, std::string>> lines;
    std::istringstream in(markdown);
    std::string line;
    bool fenced = false;
    for (int number = 1; std::getline(in, line); ++number) {
        // Fence lines are tested before indentation, so an indented fence still flips the state.
        // Skipped lines also pass through ++number, which keeps the numbers true to the document.
        if (opens_or_closes_fence(line)) {
            fenced = !fenced;
            continue;
        }
        if (fenced || indented_code(line)) continue;
        lines.emplace_back(number, line);
    }
    return lines;
}

// The targets of the [text](target) links that lead within the tree: no
// scheme (https:, mailto:).
std::vector<doc_link> relative_links(const std::string& markdown) {
    std::vector<doc_link> links;
    for (const auto& [number, raw] : prose_lines(markdown)) {
        const std::string line = without_code_spans(raw);
        // The search resumes just behind the last "](", so neighbours such as
        // "[two](a.md)[links](b.md#c)" give both targets.
        for (std::size_t at = line.find("]("); at != std::string::npos; at = line.find("](", at + 2)) {
            const std::size_t end = line.find(')', at + 2);
            // With no ")" in the rest of the line, no later link on it could be closed either.
            if (end == std::string::npos) break;
            const std::string target = line.substr(at + 2, end - at - 2);
            if (target.find(':') != std::string::npos) continue;
            links.push_back({target, number});
        }
    }
    return links;
}

// GitHub's name of a heading: lower case, blanks as hyphens, and of the
// other ASCII characters only letters, digits, '-' and '_' kept.
std::string github_slug(const std::string& heading) {
    std::string slug;
    for (const char c : heading) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are kept whole, so UTF-8 text such as 見本 passes unchanged. The
        // comparison needs the unsigned value, since plain char may be negative there.
        if (byte >= 0x80 || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            slug.push_back(c);
        } else if (c >= 'A' && c <= 'Z') {
            slug.push_back(static_cast<char>(c - 'A' + 'a'));
        } else if (c == ' ') {
            // Every blank gives its own hyphen and runs are not merged: "`--from` and `-r`"
            // becomes "--from-and--r".
            slug.push_back('-');
        }
    }
    return slug;
}

// The anchors of MARKDOWN's headings; a heading named twice gets -1, -2.
std::vector<std::string> heading_anchors(const std::string& markdown) {
    std::vector<std::string> anchors;
    for (const auto& [number, line] : prose_lines(markdown)) {
        // The index of the first other character is also the count of hashes. Zero means no
        // heading, and npos means an empty line or hashes alone, which must be ruled out before
        // line[hashes] is read.
        const std::size_t hashes = line.find_first_not_of('#');
        if (hashes == 0 || hashes == std::string::npos || line[hashes] != ' ') continue;
        const std::string slug = github_slug(line.substr(hashes + 1));
        std::string anchor = slug;
        // The candidate is compared with all anchors so far, so a suffixed name that is already
        // taken is passed over too.
        for (int n = 1; std::find(anchors.begin(), anchors.end(), anchor) != anchors.end(); ++n) {
            anchor = slug + "-" + std::to_string(n);
        }
        anchors.push_back(anchor);
    }
    return anchors;
}

std::vector<fs::path> documents() {
    const fs::path top = TVSL_SOURCE_DIR;
    std::vector<fs::path> found{top / "README.md"};
    // Only docs/ itself is listed, not its subdirectories, and in no particular order. A missing
    // docs/ throws and fails the calling test.
    for (const auto& entry : fs::directory_iterator(top / "docs")) {
        if (entry.path().extension() == ".md") found.push_back(entry.path());
    }
    return found;
}

TEST(doc_links, anchors_are_named_as_github_names_them) {
    const struct {
        const char* heading;
        const char* anchor;
    } cases[] = {
        {"# Two runs, or another program, on the same file", "two-runs-or-another-program-on-the-same-file"},
        {"## tvsl's messages", "tvsls-messages"},
        {"## The texts' encoding", "the-texts-encoding"},
        {"## `--from` and `-r`", "--from-and--r"},
        {"### Texts from each file's path", "texts-from-each-files-path"},
        {"## 見本 (sample)", "見本-sample"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(heading_anchors(std::string(c.heading) + "\n"), std::vector<std::string>{c.anchor}) << c.heading;
    }
    // Only three lines count as headings here; "#nospace", the indented line and the fenced one
    // must not use up a suffix.
    EXPECT_EQ(heading_anchors("# Use\n## Use\n#nospace\n    # in code\n```\n# fenced\n```\n## Use\n"),
              (std::vector<std::string>{"use", "use-1", "use-2"}));
}

TEST(doc_links, only_links_of_the_prose_are_followed) {
    const std::string markdown =
        "See [the guide](docs/tvsl.md) and [a heading](#use), [a site](https://example.org/x.md).\n"
        "A span `[not](a-link.md)` and [two](a.md)[links](b.md#c).\n"
        "    [indented](code.md)\n"
        "```\n"
        "[fenced](code.md)\n"
        "```\n"
        "[after](the-fence.md) [Tavisel 98] Version ([3rd])\n";
    std::vector<std::string> targets;
    std::vector<int> lines;
    for (const doc_link& link : relative_links(markdown)) {
        targets.push_back(link.target);
        lines.push_back(link.line);
    }
    EXPECT_EQ(targets, (std::vector<std::string>{"docs/tvsl.md", "#use", "a.md", "b.md#c", "the-fence.md"}));
    EXPECT_EQ(lines, (std::vector<int>{1, 1, 2, 2, 7}));
}

TEST(doc_links, every_relative_link_of_the_documents_resolves) {
    int followed = 0;
    for (const fs::path& document : documents()) {
        const std::string text = file_text(document);
        for (const doc_link& link : relative_links(text)) {
            ++followed;
            const std::string where = document.filename().string() + ":" + std::to_string(link.line) + ": " + link.target;
            const std::size_t hash = link.target.find('#');
            const std::string path = link.target.substr(0, hash);
            // A bare "#use" points into the document itself; other paths are taken from the
            // document's own directory.
            const fs::path target = path.empty() ? document : document.parent_path() / path;
            EXPECT_TRUE(!path.empty() || hash != std::string::npos) << where << ": an empty link";
            if (!fs::is_regular_file(target)) {
                // The failure is not fatal, so one run reports every broken link.
                ADD_FAILURE() << where << ": no such file";
                continue;
            }
            if (hash == std::string::npos) continue;
            const std::vector<std::string> anchors = heading_anchors(file_text(target));
            EXPECT_NE(std::find(anchors.begin(), anchors.end(), link.target.substr(hash + 1)), anchors.end())
                << where << ": no such heading in " << target.filename();
        }
    }
    // Without this floor the test would pass if no link were found at all.
    EXPECT_GT(followed, 10);
}

}  // namespace

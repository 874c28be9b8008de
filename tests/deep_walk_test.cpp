// The walks of tvsl-info -r and tvsl-set -r over a tree thousands of levels
// deep with long names, under limits of memory and stack far below what a
// copy of the path a level, or a frame of the stack a level, would take.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "tests/support.hpp"

namespace tvsl_test {
namespace {

// 3000 levels of 200-byte names: the path of the bottom is 600 kB, far past
// PATH_MAX, so the tree is made and removed one level at a time through
// descriptors. A copy of the path a level would take some 900 MB.
constexpr int depth = 3000;
const std::string level_name = "level-" + std::string(194, 'x');
constexpr std::int64_t file_date = 1700000000;

// The chain deep/level/level/.../BOTTOM.P2 below `top`, removed again
// when the test ends, whatever it found.
class deep_chain {
public:
    deep_chain(const std::string& top, const bytes& bottom) : top_(top) {
        int at = open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        made_ = at >= 0 && mkdirat(at, "deep", 0755) == 0;
        at = down(at, "deep");
        for (int i = 0; made_ && i < depth; ++i) {
            made_ = mkdirat(at, level_name.c_str(), 0755) == 0;
            if (made_) at = down(at, level_name.c_str());
        }
        const int fd = made_ ? openat(at, "BOTTOM.P2", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644) : -1;
        const timespec dates[2] = {{file_date, 0}, {file_date, 0}};
        made_ = fd >= 0 && write(fd, bottom.data(), bottom.size()) == static_cast<ssize_t>(bottom.size()) &&
                futimens(fd, dates) == 0;
        if (fd >= 0) close(fd);
        if (at >= 0) close(at);
    }
    ~deep_chain() {
        int at = open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        at = down(at, "deep");
        int levels = 0;
        for (int below; at >= 0 && (below = openat(at, level_name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW |
                                                                                O_CLOEXEC)) >= 0;
             ++levels) {
            close(at);
            at = below;
        }
        if (at < 0) return;
        unlinkat(at, "BOTTOM.P2", 0);
        for (; levels > 0; --levels) {
            const int up = openat(at, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            close(at);
            at = up;
            if (at < 0 || unlinkat(at, level_name.c_str(), AT_REMOVEDIR) != 0) break;
        }
        if (at >= 0) close(at);
        // What is left is short enough for the fixture to remove.
    }
    bool made() const { return made_; }

    // The name the walk of "deep" shows for the file at the bottom.
    static std::string bottom_name() {
        std::string name = "deep/";
        name.reserve(name.size() + depth * (level_name.size() + 1) + 9);
        for (int i = 0; i < depth; ++i) name += level_name + "/";
        return name + "BOTTOM.P2";
    }

private:
    // The directory `name` of `at`, open in its place.
    static int down(int at, const char* name) {
        if (at < 0) return -1;
        const int below = openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(at);
        return below;
    }

    std::string top_;
    bool made_ = false;
};

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

class deep_walk_test : public tool_dir {
protected:
    // The run of `program` with `args` and the limits, and the same run
    // over a copy of the file one level down, its name put back as the
    // deep one.
    std::pair<run_result, run_result> deep_and_shallow(const std::string& program, std::vector<std::string> args,
                                                       rlim_t address_space, rlim_t stack) const {
        run_options shallow;
        shallow.program = program;
        shallow.args = args;
        shallow.args.push_back("shallow");
        run_result expected = run(shallow);
        expected.out = replaced(expected.out, "shallow/BOTTOM.P2", deep_chain::bottom_name());
        expected.err = replaced(expected.err, "shallow/BOTTOM.P2", deep_chain::bottom_name());
        run_options deep;
        deep.program = program;
        deep.args = std::move(args);
        deep.args.push_back("deep");
        deep.address_space_limit = address_space;
        deep.stack_limit = stack;
        return {run(deep), expected};
    }
};

constexpr rlim_t small_address_space = 64 * 1024 * 1024;
constexpr rlim_t small_stack = 256 * 1024;

TEST_F(deep_walk_test, thousands_of_levels_of_long_names_are_walked_in_little_memory_and_stack) {
    const bytes pic = make_pic2(header_fields{});
    write("shallow/BOTTOM.P2", pic);
    set_mtime("shallow/BOTTOM.P2", file_date);
    const deep_chain chain(dir, pic);
    ASSERT_TRUE(chain.made());

    struct limits {
        const char* what;
        rlim_t address_space;
        rlim_t stack;
    };
    for (const limits& limit : {limits{"small address space", small_address_space, RLIM_INFINITY},
                                limits{"small stack", RLIM_INFINITY, small_stack}}) {
        // The sanitizer's shadow memory alone is far more than any small
        // address space.
        if (address_sanitizer && limit.address_space != RLIM_INFINITY) continue;
        for (const auto& [program, args] :
             {std::pair<std::string, std::vector<std::string>>{TVSL_INFO_BINARY, {"-r"}},
              std::pair<std::string, std::vector<std::string>>{TVSL_SET_BINARY, {"-r", "--dry-run", "--title", "x"}}}) {
            const auto [deep, expected] = deep_and_shallow(program, args, limit.address_space, limit.stack);
            EXPECT_EQ(deep.status, 0) << limit.what << ", " << program;
            EXPECT_EQ(deep.err, expected.err) << limit.what << ", " << program;
            EXPECT_TRUE(deep.out == expected.out) << limit.what << ", " << program << ": " << deep.out.size()
                                                  << " bytes, " << expected.out.size() << " expected";
            EXPECT_NE(deep.out.find(deep_chain::bottom_name()), std::string::npos) << limit.what << ", " << program;
        }
    }
    EXPECT_EQ(read("shallow/BOTTOM.P2"), pic);
}

}  // namespace
}  // namespace tvsl_test

// NO_COLOR: when it is set and not empty the tool prints what it always
// prints, less the colour sequences; the cursor's movements and every
// other byte stay.
#include <regex>

#include "tests/support.hpp"

namespace tvsl_test {
namespace {

class no_color_test : public tool_dir {};

run_options with_env(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    run_options options;
    options.args = args;
    options.env = env;
    return options;
}

bytes without_colour(const bytes& out) {
    static const std::regex colour("\x1b\\[[0-9;]*m");
    return std::regex_replace(out, colour, "");
}

TEST_F(no_color_test, a_run_a_failure_and_the_usage_screen_lose_their_colours_only) {
    struct row {
        const char* what;
        std::vector<std::string> args;
        bytes file;
    };
    const std::vector<row> rows = {
        {"an edit", {"PIC", "aOn"}, make_pic2({})},
        {"a special edit", {"PIC", "1", "title"}, make_pic2({})},
        {"a failure", {"PIC", "a"}, "not a Pic2 file at all"},
        {"the usage screen", {}, make_pic2({})},
    };
    // In a UTF-8 locale the texts go out in their UTF-8 form, cut the same way.
    for (const std::string locale : {"LC_ALL=C", "LC_ALL=C.UTF-8"}) {
        for (const row& r : rows) {
            write("PIC.P2", r.file);
            const run_result coloured = run(with_env(r.args, {locale}));
            write("PIC.P2", r.file);
            const run_result plain = run(with_env(r.args, {locale, "NO_COLOR=1"}));
            EXPECT_NE(coloured.out.find("\x1b["), std::string::npos) << r.what << ", " << locale;
            EXPECT_EQ(plain.out, without_colour(coloured.out)) << r.what << ", " << locale;
            EXPECT_EQ(plain.status, coloured.status) << r.what << ", " << locale;
            // An empty NO_COLOR asks for nothing.
            write("PIC.P2", r.file);
            EXPECT_EQ(run(with_env(r.args, {locale, "NO_COLOR="})).out, coloured.out) << r.what << ", " << locale;
        }
    }
    const std::string usage_utf8 = run(with_env({}, {"LC_ALL=C.UTF-8", "NO_COLOR=1"})).out;
    EXPECT_NE(usage_utf8.find("使い方 : \n"), std::string::npos);
    EXPECT_NE(usage_utf8.find(" ---- more ----\n\x1b[1A"), std::string::npos);
    // The pager's cursor movement stays.
    const run_result usage = run(with_env({}, {"NO_COLOR=yes"}));
    EXPECT_NE(usage.out.find("\x1b[1A"), std::string::npos);
    EXPECT_EQ(usage.out.find("\x1b[m"), std::string::npos);
}

}  // namespace
}  // namespace tvsl_test

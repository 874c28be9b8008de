// tvsl-info's command line: options anywhere before "--", file names in
// the order given.
#pragma once

#include <string>
#include <vector>

enum class info_action { show, help, version, usage_error };

struct info_options {
    info_action action = info_action::show;
    bool json = false;
    std::vector<const char*> files;
    std::string problem;  // for a usage error: the one line that says why
};

info_options parse_info_options(int argc, char** argv);

extern const char info_usage[];

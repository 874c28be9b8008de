#include "console/console.hpp"

#include <cstring>

#include "platform/host.hpp"

namespace {

void write_text(const char* text) { host_console_text(text, std::strlen(text)); }

}  // namespace

void print_line(const char* text) {
    write_text(text);
    write_text("\033[m\n");
}

void print_name_line(const std::string& name) {
    host_console_raw(name.data(), name.size());
    write_text("\033[m\n");
}

void print_bare(const char* text) { write_text(text); }

void end_run(int status) { host_exit(status); }

void fail(const char* text) {
    print_line(text);
    end_run(255);
}

// tvsl's entry point. On Windows the command line arrives as UTF-16 and is
// handed on as UTF-8, so that names in any script reach the wide file calls
// whole, whatever the system's code page.
#include "platform/host.hpp"
#include "tvsl/run.hpp"

#ifdef _WIN32
#include "platform/windows_encoding.hpp"

int wmain(int argc, wchar_t** argv) {
    utf8_arguments arguments(argc, argv);
    host_exit(tvsl_main(argc, arguments.pointers.data()));
}
#else
int main(int argc, char** argv) { host_exit(tvsl_main(argc, argv)); }
#endif

// tvsl-info's entry point, with the command line as tvsl takes it.
#include "info/info_run.hpp"
#include "platform/host.hpp"

#ifdef _WIN32
#include "platform/windows_encoding.hpp"

int wmain(int argc, wchar_t** argv) {
    utf8_arguments arguments(argc, argv);
    host_exit(tvsl_info_main(argc, arguments.pointers.data()));
}
#else
int main(int argc, char** argv) { host_exit(tvsl_info_main(argc, argv)); }
#endif

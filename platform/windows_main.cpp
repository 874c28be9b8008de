// On Windows the command line arrives as UTF-16 and is handed on as UTF-8,
// so that names in any script reach the wide file calls whole, whatever
// the system's code page.
#include "platform/host.hpp"
#include "platform/program_main.hpp"
#include "platform/windows_encoding.hpp"

int wmain(int argc, wchar_t** argv) {
    utf8_arguments arguments(argc, argv);
    host_exit(program_main(argc, arguments.pointers.data()));
}

// The Windows entry point: the command line arrives as UTF-16 and is handed
// on as UTF-8, so that names in any script reach the wide file calls whole,
// whatever the system's code page.
#include <cwchar>
#include <string>
#include <vector>

#include "driver/run.hpp"
#include "platform/windows_encoding.hpp"

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(utf8_from_utf16(argv[i], std::wcslen(argv[i])));
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    tvsl_main(argc, pointers.data());
}

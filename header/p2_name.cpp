#include "header/p2_name.hpp"

#include "platform/host.hpp"

std::string make_p2_name(const std::string& src, const char* ext) {
    const std::size_t slash = src.find_last_of(host_directory_separators);
    const std::size_t component = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = src.find('.', component);
    std::string name = src.substr(0, dot);
    name += '.';
    name += ext;
    return name;
}

/*
 * Swaps or adds an extension by position alone, without looking at the disk.
 */
#include "header/p2_name.hpp"

#include "platform/host.hpp"

std::string make_p2_name(const std::string& src, const char* ext) {
    const std::size_t slash = src.find_last_of(host_directory_separators);
    const std::size_t component = slash == std::string::npos ? 0 : slash + 1;
    // Dots that start the component (".hidden") begin no extension.
    const std::size_t first_not_dot = src.find_first_not_of('.', component);
    const std::size_t dot = src.rfind('.');
    // In "old.dir/pic" the last dot is at 3 and the component's first other character at 8, so
    // nothing is cut.
    const bool has_extension = dot != std::string::npos && first_not_dot != std::string::npos && dot > first_not_dot;
    std::string name = src.substr(0, has_extension ? dot : src.size());
    name += '.';
    name += ext;
    return name;
}

// The name of a Pic2 file: whatever extension the user typed, the tool
// opens the name with the extension P2.
#pragma once

#include <string>

// Gives `src` the extension `ext`: what follows the last dot of the last
// path component is its extension, and goes; then "." and `ext` are
// appended. Dots that start the component begin no extension, so ".hidden"
// becomes ".hidden.P2", and "a.b.c" becomes "a.b.P2". The directory part is
// kept whole, so "old.dir/pic" becomes "old.dir/pic.P2"; on a host that also
// separates directories with a backslash, "old.dir\pic" becomes "old.dir\pic.P2".
std::string make_p2_name(const std::string& src, const char* ext);

// The copy edit's source: the header of the file [3rd] names.
#pragma once

#include <string>

#include "header/block.hpp"

// Reads the header of the file [3rd] with the extension P2 for the copy
// edit, under a shared lock; ends the run when it is not a Pic2 file.
// `target` is the run's descriptor of its target, not yet locked (or
// negative when there is none).
void load_source_header(const std::string& third, pic2_header& source_block, int target);

// What one look at a file gave: its header block as far as the file held
// it, and its modification time; or why it failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "header/block.hpp"

struct file_look {
    std::string name;     // the name opened
    pic2_header block{};  // zero past the bytes the file held
    std::size_t held = 0;
    std::int64_t mtime = 0;
    std::string failure;  // why the look failed; empty when it did not
};

// True when the file held every byte of the field.
inline bool holds(const file_look& look, std::size_t offset, std::size_t size) { return offset + size <= look.held; }

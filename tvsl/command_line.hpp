#pragma once

#include "tvsl/edits.hpp"

// Letters set their flags; any other byte is passed over. Among the special
// letters the last one wins.
edit_request parse_option_letters(const char* word);

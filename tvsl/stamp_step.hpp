// The step of tvsl's run that gives the header its time stamp.
#pragma once

#include <string>

#include "header/block.hpp"
#include "timestamp/stamp_rule.hpp"

// Gives the block its new time stamp by the rule. False when the rule asks
// for the file's date and time and they could not be read: the header then
// keeps its stamp.
bool update_header_stamp(const stamp_rule& rule, pic2_header& block, const std::string& target_name);

// The file's DOS date and time, read and set by handle: the steps of a run
// that meet the file's own date.
#pragma once

#include <string>

#include "header/block.hpp"
#include "timestamp/calendar.hpp"

// The file's DOS date and time as calendar time; false, after the failure
// text, when they cannot be read or the header's stamp cannot hold them.
bool read_dos_stamp(const std::string& name, calendar_time& c);
// Sets the file's DOS date and time from the block's time stamp, when the
// name still leads to the file the run's descriptor `kept` holds.
void set_dos_stamp(const std::string& name, const pic2_header& block, int kept);

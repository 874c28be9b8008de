// The batch program that runs, named once as it starts: every line it
// says on standard error begins with its name.
#pragma once

namespace program_name_detail {
inline const char* name = "";
}

inline void name_batch_program(const char* name) { program_name_detail::name = name; }
inline const char* batch_program() { return program_name_detail::name; }

// The batch program that runs, named once as it starts: every line it
// says on standard error begins with its name.
#pragma once

void name_batch_program(const char* name);
const char* batch_program();

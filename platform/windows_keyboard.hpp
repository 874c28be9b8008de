// What the Windows host's console and keyboard share.
#pragma once

bool host_output_is_console();
// Drops what is left of the lines typed at the console for this run's words,
// and the rest of a paste still arriving, so that it does not reach the
// command prompt after the run.
void drop_typed_input();

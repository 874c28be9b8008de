// What the POSIX host's console takes from its keyboard.
#pragma once

// At the end of a run that read a word typed at a terminal, drops what is
// left of the line, anything typed ahead and the rest of a paste, so that
// none of it reaches the shell as a command. Nothing otherwise.
void drop_typed_input_at_end();

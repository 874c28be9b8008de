// The entry point every program defines. The host's own main (posix_main.cpp,
// windows_main.cpp) calls it with the command line, as UTF-8 on Windows,
// and ends the process with the status it returns after the console has
// been flushed.
#pragma once

int program_main(int argc, char** argv);

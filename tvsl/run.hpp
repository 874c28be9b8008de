#pragma once

// One run of the tool over one file; ends the process with its exit status.
[[noreturn]] void tvsl_main(int argc, char** argv);

// tvsl-set's entry point; the host's main calls it (platform/program_main.hpp).
#include "platform/program_main.hpp"
#include "set/set_run.hpp"

int program_main(int argc, char** argv) { return tvsl_set_main(argc, argv); }

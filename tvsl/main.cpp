// tvsl's entry point; the host's main calls it (platform/program_main.hpp).
#include "platform/program_main.hpp"
#include "tvsl/run.hpp"

int program_main(int argc, char** argv) { return tvsl_main(argc, argv); }

// tvsl-info's entry point; the host's main calls it (platform/program_main.hpp).
#include "info/info_run.hpp"
#include "platform/program_main.hpp"

int program_main(int argc, char** argv) { return tvsl_info_main(argc, argv); }

#include "info/info_run.hpp"
#include "platform/host.hpp"

int main(int argc, char** argv) { host_exit(tvsl_info_main(argc, argv)); }

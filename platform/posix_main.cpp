/*
 * Passes the command line to program_main and its status to host_exit.
 */
#include "platform/host.hpp"
#include "platform/program_main.hpp"

int main(int argc, char** argv) { host_exit(program_main(argc, argv)); }

/*
 * Hands the arguments to tvsl_main, which finishes through end_run.
 */
#include "driver/run.hpp"

int main(int argc, char** argv) { tvsl_main(argc, argv); }

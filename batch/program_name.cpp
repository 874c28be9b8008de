/*
 * Keeps the pointer it is given, not a copy of the name.
 */
#include "batch/program_name.hpp"

namespace {

const char* program_name = "";

}  // namespace

void name_batch_program(const char* name) { program_name = name; }

const char* batch_program() { return program_name; }

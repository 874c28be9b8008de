// Why a file could not be opened, as a batch program's failure line says it.
#pragma once

#include "platform/host.hpp"

const char* open_failure_text(look_open result);

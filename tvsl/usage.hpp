#pragma once

// The paged usage screen; ends the run with status 1.
[[noreturn]] void show_usage();

#pragma once

// One run of the tool over one file; its exit status.
int tvsl_main(int argc, char** argv);

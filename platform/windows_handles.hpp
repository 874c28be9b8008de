// The Windows host's table of open handles, for the host files beside
// windows_files.cpp that open or use a descriptor of their own.
#pragma once

#include <windows.h>

// How many descriptors the table holds.
inline constexpr int windows_descriptor_count = 256;

// The handle behind a descriptor; INVALID_HANDLE_VALUE for none.
HANDLE windows_handle_of(int fd);
// Keeps a handle just opened as a descriptor; -1 (the handle closed) when
// the table is full or the open failed.
int windows_keep_handle(HANDLE handle);

// The one place that talks to the host system: files and their dates, the
// console, the keyboard, the environment and the host's text encoding.
// Everything above this layer works in Shift-JIS (code page 932) only.
//
// Each concern has its header, implemented once a host in the files it
// names: posix_*.cpp on POSIX systems, windows_*.cpp on Windows; CMake
// picks one host for a build. any_case.cpp and typed_words.cpp hold what
// both hosts share. This header takes in all five.
#pragma once

#include "platform/host_console.hpp"
#include "platform/host_encoding.hpp"
#include "platform/host_files.hpp"
#include "platform/host_keyboard.hpp"
#include "platform/host_signals.hpp"

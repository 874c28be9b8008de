// The names a batch run works on: each name as given, or, when asked to
// walk, every Pic2 file below a directory.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/host.hpp"

// What the walk hands over for each name: the name as it is shown, and
// where the file is to be opened.
using p2_visitor = std::function<void(const std::string& name, const file_place& place, const char* why)>;

// Calls `visit` for each name the run has to work on, in order.
//
// Without `recursive`, or when `given` is not a directory (a file, a FIFO,
// a name that does not exist), `given` itself is visited once, as it is,
// at a place in the working directory: the caller opens it and says what
// it is.
//
// With `recursive` and a directory (a symbolic link given by name is
// followed), the tree below it is walked depth first, each directory's
// entries in byte order of their names, and `visit` receives
// `given` + separator + the path below it for
//   - every regular file whose name ends in ".P2" in any case, with its
//     place in the directory the walk holds open and `why` null;
//   - every directory that cannot be read, with `why` saying why
//     ("permission denied", or "cannot be read" and, where the host gave
//     one, ": " and its reason), also one that is gone or no directory
//     any more by the time the walk opens it; the walk goes on beside it.
// Everything else is passed over: other names, FIFOs, devices and sockets
// (whatever they are called), and every symbolic link, to a file or to a
// directory: none is followed, so that no link can lead the walk round in
// a loop or out of the tree. Each directory below is opened from the one
// above it, without following a link, and held open while the walk still
// has entries of it to visit or open, so a directory swapped for a link
// meanwhile leads nowhere. An entry
// can still change between the walk and the visit: the caller opens each
// place as the host's opens do, looking before it opens.
//
// Once a signal that ends a batch has come (host_ending_signal), nothing
// more is visited and no other directory is listed.
//
// Memory: the path being walked, once, and for each level of it the kept
// entries (directories and ".P2" files) not yet visited, never a list of
// the whole tree; the levels are no frames of the program's stack, so no
// depth overflows it. A directory is held open while entries of it are
// still to come, and closed once the directory below its last entry is
// open, so a chain of directories holds two however deep it goes. Where
// the open files allowed run out, the directory that cannot be opened or
// listed is visited with "cannot be read: Too many open files" (the
// host's reason), and the walk goes on beside it.
void walk_p2_files(const std::string& given, bool recursive, const p2_visitor& visit);

// True when `name` ends in ".P2", in any case.
bool has_p2_extension(const std::string& name);

// Why a file could not be opened, as the batch programs' failure lines say
// it, with the system's reason where the host gave one.
std::string open_failure_text(look_open result);
// `what`, then ": " and the system's reason for the failure just met when
// the host gave one: made at once, before another host call can change it.
std::string with_failure_reason(std::string_view what);

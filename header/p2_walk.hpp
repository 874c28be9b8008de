// The names a batch run works on: each name as given, or, when asked to
// walk, every Pic2 file below a directory.
#pragma once

#include <functional>
#include <string>

// Calls `visit` for each name the run has to work on, in order.
//
// Without `recursive`, or when `given` is not a directory (a file, a FIFO,
// a name that does not exist), `given` itself is visited once, as it is:
// the caller opens it and says what it is. The string visited then equals
// `given`; a name found by the walk never does, so a caller can tell the
// two apart.
//
// With `recursive` and a directory (a symbolic link given by name is
// followed), the tree below it is walked depth first, each directory's
// entries in byte order of their names, and `visit` receives
// `given` + separator + the path below it for
//   - every regular file whose name ends in ".P2" in any case (a symbolic
//     link to a regular file counts as one), with `why` null;
//   - every directory that cannot be read, with `why` saying why
//     ("permission denied", "cannot be read"); the walk goes on beside it.
// Everything else is passed over: other names, FIFOs, devices and sockets
// (whatever they are called), and symbolic links to directories, which
// are never followed, so that a link cannot lead the walk round in a loop
// or out of the tree. An entry can change between the walk and the visit:
// the caller still opens each name as it would a name given.
//
// Once a signal that ends a batch has come (host_ending_signal), nothing
// more is visited and no other directory is listed.
//
// Memory: one directory's kept entries (directories and ".P2" files) for
// each level of the path being walked, never a list of the whole tree.
void walk_p2_files(const std::string& given, bool recursive,
                   const std::function<void(const std::string& name, const char* why)>& visit);

// True when `name` ends in ".P2", in any case.
bool has_p2_extension(const std::string& name);

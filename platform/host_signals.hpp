// The signals that end a batch, on both hosts.
#pragma once

// ---- Signals that end a batch: *_signals.cpp ---------------------------------
// A batch (tvsl-set, tvsl-info) ends at a file boundary, not in the middle
// of a file: from this call on, the first SIGINT, SIGTERM or SIGHUP (on
// Windows Ctrl+C or Ctrl+Break) is only noted, and the run asks for it
// between files. A signal ignored when the process started stays ignored
// (nohup). A wait for a lock is cut short by it.
void host_note_ending_signals();
// The signal noted, 0 while none came.
int host_ending_signal();
// The exit status of a run that `signal` ended: 128 + its number on
// POSIX, as a shell shows a process it killed; on Windows
// STATUS_CONTROL_C_EXIT, what a console program that Ctrl+C ends gives.
int host_status_for_signal(int signal);

// The Windows host's signals that end a batch: Ctrl+C and Ctrl+Break. The
// console calls the handler on a thread of its own, so the note is atomic.
#include <windows.h>

#include <atomic>
#include <csignal>

#include "platform/host_signals.hpp"

namespace {

std::atomic<int> ending_signal{0};

// The numbers that the C runtime gives these two, so that a caller can
// tell them apart as on POSIX.
BOOL WINAPI note_ctrl_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    int none = 0;
    ending_signal.compare_exchange_strong(none, event == CTRL_C_EVENT ? SIGINT : SIGBREAK);
    return TRUE;
}

}  // namespace

void host_note_ending_signals() { SetConsoleCtrlHandler(note_ctrl_event, TRUE); }

int host_ending_signal() { return ending_signal.load(); }

int host_status_for_signal(int) { return static_cast<int>(STATUS_CONTROL_C_EXIT); }

// The POSIX host's signals that end a batch: the handler only notes the
// signal, and the batch looks at the note between files.
#include <signal.h>

#include <csignal>
#include <initializer_list>

#include "platform/host_signals.hpp"

namespace {

volatile std::sig_atomic_t ending_signal = 0;

void note_signal(int signal_number) {
    if (ending_signal == 0) ending_signal = signal_number;
}

// Without SA_RESTART: a wait for a lock returns at the signal, so that a
// batch held up by another program's lock ends too.
void note_unless_ignored(int signal_number) {
    struct sigaction before {};
    if (sigaction(signal_number, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(signal_number, &action, nullptr);
}

}  // namespace

void host_note_ending_signals() {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) note_unless_ignored(signal_number);
}

int host_ending_signal() { return ending_signal; }

int host_status_for_signal(int signal) { return 128 + signal; }

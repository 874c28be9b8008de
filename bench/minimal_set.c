/* The floor for tvsl-set over many files in one process: once, what a safe
 * run sets up (SIGPIPE and SIGXFSZ ignored, so that a reader gone or a
 * file-size limit fails a write instead of ending the run half way; the
 * look at the standard descriptors; SIGINT, SIGTERM and SIGHUP caught
 * unless they were ignored, so that the run stops between two files); per
 * file only the system calls of one safe edit, in the same order, and
 * nothing else. Like tvsl-set it opens through one descriptor (the name for
 * no access, that descriptor asked what it is, and only a regular file
 * opened again through it in /proc/self/fd, found and checked once a run)
 * for reading and writing without waiting, holds a lock from before the
 * read until the date is set, checks that the name still leads to the file
 * read, reads the header again just before the one write, sets the date
 * through the same descriptor and reads it back.
 * The edit is tvsl-set's --aspect 4:3 with its default date rule (the
 * header's stamp, rounded down to an even second), so both leave the same
 * files. A failure is one line on standard error; the count goes to standard
 * output at the end. Linked statically. */
#define _GNU_SOURCE /* O_PATH */
#include <errno.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

static uint32_t u32(const unsigned char* b, int at) {
    return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3];
}

static volatile sig_atomic_t stopped = 0;
static void note_stop(int signal_number) { stopped = signal_number; }

#include "minimal_open.h"

static int edit_open_file(int fd, const struct stat* st, const char* name) {
    unsigned char block[120], again[120];
    struct stat named, dated;
    /* Without waiting first, as tvsl-set asks, so that it can say what it waits for. */
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && (errno != EWOULDBLOCK || flock(fd, LOCK_EX) != 0)) return 0;
    if (read(fd, block, sizeof block) != (ssize_t)sizeof block || memcmp(block, "P2DT", 4) != 0) return 0;
    if (stat(name, &named) != 0 || named.st_dev != st->st_dev || named.st_ino != st->st_ino) return 0;
    if (pread(fd, again, sizeof again, 0) != (ssize_t)sizeof again || memcmp(block, again, sizeof block) != 0) return 0;
    static const unsigned char four_by_three[4] = {0, 4, 0, 3};
    memcpy(block + 112, four_by_three, sizeof four_by_three);
    if (pwrite(fd, block, sizeof block, 0) != (ssize_t)sizeof block) return 0;
    struct timespec times[2] = {{0, UTIME_OMIT}, {(time_t)(u32(block, 102) & ~1u), 0}};
    return futimens(fd, times) == 0 && fstat(fd, &dated) == 0 && dated.st_mtime == times[1].tv_sec;
}

int main(int argc, char** argv) {
    int edited = 0;
    struct sigaction ignore, catch_stop, before;
    memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    if (sigaction(SIGPIPE, &ignore, NULL) != 0 || sigaction(SIGXFSZ, &ignore, NULL) != 0) return 1;
    struct pollfd standard[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    if (poll(standard, 3, 0) != 0) return 1;
    memset(&catch_stop, 0, sizeof catch_stop);
    catch_stop.sa_handler = note_stop;
    const int stops[] = {SIGINT, SIGTERM, SIGHUP};
    for (int k = 0; k < 3; ++k) {
        if (sigaction(stops[k], NULL, &before) != 0) return 1;
        if (before.sa_handler != SIG_IGN && sigaction(stops[k], &catch_stop, NULL) != 0) return 1;
    }
    for (int k = 1; k < argc && !stopped; ++k) {
        struct stat st;
        const int fd = open_regular(argv[k], O_RDWR, &st);
        const int done = fd >= 0 && edit_open_file(fd, &st, argv[k]);
        if (fd >= 0) close(fd);
        if (done) {
            ++edited;
        } else {
            fprintf(stderr, "minimal_set: %s: failed\n", argv[k]);
        }
    }
    printf("%d files edited\n", edited);
    return edited == argc - 1 ? 0 : 2;
}

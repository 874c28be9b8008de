/* The floor for tvsl-info over many files: once, what a safe run sets up
 * (SIGPIPE and SIGXFSZ ignored, the look at the standard descriptors,
 * SIGINT, SIGTERM and SIGHUP caught unless they were ignored, so that the
 * run stops between two files); per file the same system calls (the name
 * opened for no access, that descriptor asked what it is, only a regular
 * file opened again through it in /proc/self/fd without waiting, found and
 * checked once a run, the first descriptor closed, one read of 120 bytes,
 * close) and the same fields printed with one printf, raw and unchecked.
 * Linked statically. */
#define _GNU_SOURCE /* O_PATH */
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>

/* Big-endian, put together byte by byte, so neither the host's byte order nor alignment matters:
   bytes 01 02 give 258. */
static unsigned u16(const unsigned char* b, int at) { return (unsigned)b[at] << 8 | b[at + 1]; }
static uint32_t u32(const unsigned char* b, int at) { return (uint32_t)u16(b, at) << 16 | u16(b, at + 2); }

/* The fields are padded with blanks and have no terminator, so this length is the precision that
   "%.*s" needs. "AB  " in a width of 4 gives 2; an all-blank field gives 0 and prints nothing. */
static int trimmed(const unsigned char* b, int at, int width) {
    while (width > 0 && b[at + width - 1] == ' ') --width;
    return width;
}

static volatile sig_atomic_t stopped = 0;
static void note_stop(int signal_number) { stopped = signal_number; }

#include "minimal_open.h"

int main(int argc, char** argv) {
    int status = 0;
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
        unsigned char b[120] = {0};
        struct stat st;
        int fd = open_regular(argv[k], O_RDONLY, &st);
        if (fd < 0) { status = 2; continue; }
        ssize_t n = read(fd, b, sizeof b);
        close(fd);
        if (n < 4 || b[0] != 'P' || b[1] != '2' || b[2] != 'D' || b[3] != 'T') { status = 2; continue; }
        time_t stamp = (time_t)u32(b, 102) + 32400, date = st.st_mtime + 32400;
        struct tm s, d;
        gmtime_r(&stamp, &s);
        gmtime_r(&date, &d);
        printf("%sFile        : %s\nAuthor      : %.*s\nTitle       : %.*s\nSubtitle    : %.*s\nSaver       : %.*s\n"
               "Work number : %u\nTime stamp  : %04d-%02d-%02d %02d:%02d:%02d +09:00 (stored %lu)\nAspect      : %u:%u\n"
               "Image       : %u x %u, %u bits\nHeader size : %lu\nPalette     : %s\n"
               "File date   : %04d-%02d-%02d %02d:%02d:%02d +09:00, %s the time stamp\n",
               k == 1 ? "" : "\n", argv[k], trimmed(b, 4, 18), (const char*)b + 4, trimmed(b, 32, 30), (const char*)b + 32,
               trimmed(b, 22, 8), (const char*)b + 22, trimmed(b, 64, 30), (const char*)b + 64, u16(b, 100),
               s.tm_year + 1900, s.tm_mon + 1, s.tm_mday, s.tm_hour, s.tm_min, s.tm_sec, (unsigned long)u32(b, 102),
               u16(b, 112), u16(b, 114), u16(b, 116), u16(b, 118), u16(b, 110), (unsigned long)u32(b, 106),
               (u16(b, 98) & 1) ? "yes" : "no", d.tm_year + 1900, d.tm_mon + 1, d.tm_mday, d.tm_hour, d.tm_min,
               d.tm_sec, st.st_mtime == (time_t)(u32(b, 102) & ~1u) ? "matches" : "differs from");
    }
    return status;
}

/* The floor for tvsl-set over many files in one process: per file only the
 * system calls of one safe edit, in the same order, and nothing else. Like
 * tvsl-set it opens for reading and writing without waiting and keeps only
 * a regular file, holds a lock from before the read until the date is set,
 * checks that the name still leads to the file read, reads the header again
 * just before the one write, and sets the date through the same descriptor.
 * The edit is tvsl-set's --aspect 4:3 with its default date rule (the
 * header's stamp, rounded down to an even second), so both leave the same
 * files. A failure is one line on standard error; the count goes to standard
 * output at the end. Linked statically. */
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

static uint32_t u32(const unsigned char* b, int at) {
    return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3];
}

static int edit_open_file(int fd, const char* name) {
    unsigned char block[120], again[120];
    struct stat st, named;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    /* Without waiting first, as tvsl-set asks, so that it can say what it waits for. */
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && (errno != EWOULDBLOCK || flock(fd, LOCK_EX) != 0)) return 0;
    if (read(fd, block, sizeof block) != (ssize_t)sizeof block || memcmp(block, "P2DT", 4) != 0) return 0;
    if (stat(name, &named) != 0 || named.st_dev != st.st_dev || named.st_ino != st.st_ino) return 0;
    if (pread(fd, again, sizeof again, 0) != (ssize_t)sizeof again || memcmp(block, again, sizeof block) != 0) return 0;
    static const unsigned char four_by_three[4] = {0, 4, 0, 3};
    memcpy(block + 112, four_by_three, sizeof four_by_three);
    if (pwrite(fd, block, sizeof block, 0) != (ssize_t)sizeof block) return 0;
    struct timespec times[2] = {{0, UTIME_OMIT}, {(time_t)(u32(block, 102) & ~1u), 0}};
    return futimens(fd, times) == 0;
}

int main(int argc, char** argv) {
    int edited = 0;
    for (int k = 1; k < argc; ++k) {
        const int fd = open(argv[k], O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        const int done = fd >= 0 && edit_open_file(fd, argv[k]);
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

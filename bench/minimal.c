/* The floor for one run of tvsl: only the system calls a safe run needs,
 * in the same order, and nothing else. Linked statically. Like a run it
 * ignores SIGPIPE and SIGXFSZ (a reader that goes away, or a file-size
 * limit, must fail a write rather than end the run half way), looks
 * whether its standard descriptors are open (a closed one would be taken
 * by the file it opens), and opens each time through one descriptor: the
 * name opened for no access (O_PATH), that descriptor asked what it is, and
 * only a regular file opened again through it in /proc/self/fd (found once
 * a run, and checked to be the proc file system), without waiting. It holds
 * a lock from before the read until the date is set; before the write it
 * checks that the name still leads to the file read and that its header is
 * unchanged, and reads the file's date (what a short write puts back); it
 * sets the date through the descriptor and reads it back to know it took. */
#define _GNU_SOURCE /* O_PATH */
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "minimal_open.h"

int main(int argc, char** argv) {
    unsigned char block[120] = {0};
    unsigned char again[120] = {0};
    struct stat kept_st, st, dated;
    struct sigaction ignore;
    memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    if (sigaction(SIGPIPE, &ignore, NULL) != 0 || sigaction(SIGXFSZ, &ignore, NULL) != 0) return 1;
    struct pollfd standard[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    if (poll(standard, 3, 0) != 0 || argc < 2) return 1;
    int kept = open_regular(argv[1], O_RDONLY, &kept_st);
    if (kept < 0 || flock(kept, LOCK_EX | LOCK_NB) != 0) return 1;
    ssize_t count = read(kept, block, sizeof block);
    if (count < 0) return 1;
    int fd = open_regular(argv[1], O_RDWR, &st);
    if (fd < 0 || st.st_dev != kept_st.st_dev || st.st_ino != kept_st.st_ino) return 1;
    if (pread(kept, again, sizeof again, 0) != count || memcmp(block, again, sizeof block) != 0) return 1;
    if (fstat(fd, &dated) != 0) return 1;
    if (write(fd, block, sizeof block) != (ssize_t)sizeof block) return 1;
    close(fd);
    fd = open_regular(argv[1], O_RDWR, &st);
    if (fd < 0 || st.st_dev != kept_st.st_dev || st.st_ino != kept_st.st_ino) return 1;
    struct timespec times[2] = {{0, UTIME_OMIT}, {825829200, 0}};
    if (futimens(fd, times) != 0 || fstat(fd, &dated) != 0 || dated.st_mtime != 825829200) return 1;
    close(fd);
    close(kept);
    static const char done[] = "OK : Time set.\nFine.\n";
    return write(1, done, sizeof done - 1) == (ssize_t)(sizeof done - 1) ? 0 : 1;
}

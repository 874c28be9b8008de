/* The floor for one run of tvsl: only the system calls a typical run needs,
 * in the same order, and nothing else. Linked statically. Like a run it
 * first looks whether its standard descriptors are open (a closed one
 * would be taken by the file it opens), opens without waiting and keeps
 * only a regular file, holds a lock from before the read until the date is
 * set, and before the write checks that the name still leads to the file
 * read and that its header is unchanged. */
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

static int open_regular(const char* name, int flags, struct stat* st) {
    int fd = open(name, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

int main(int argc, char** argv) {
    unsigned char block[120] = {0};
    unsigned char again[120] = {0};
    struct stat kept_st, st;
    struct pollfd standard[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    if (poll(standard, 3, 0) != 0 || argc < 2) return 1;
    int kept = open_regular(argv[1], O_RDONLY, &kept_st);
    if (kept < 0 || flock(kept, LOCK_EX) != 0) return 1;
    ssize_t count = read(kept, block, sizeof block);
    if (count < 0) return 1;
    int fd = open_regular(argv[1], O_RDWR, &st);
    if (fd < 0 || st.st_dev != kept_st.st_dev || st.st_ino != kept_st.st_ino) return 1;
    if (pread(kept, again, sizeof again, 0) != count || memcmp(block, again, sizeof block) != 0) return 1;
    if (write(fd, block, sizeof block) != (ssize_t)sizeof block) return 1;
    close(fd);
    fd = open_regular(argv[1], O_RDWR, &st);
    if (fd < 0 || st.st_dev != kept_st.st_dev || st.st_ino != kept_st.st_ino) return 1;
    struct timespec times[2] = {{0, UTIME_OMIT}, {825829200, 0}};
    if (futimens(fd, times) != 0) return 1;
    close(fd);
    close(kept);
    static const char done[] = "OK : Time set.\nFine.\n";
    return write(1, done, sizeof done - 1) == (ssize_t)(sizeof done - 1) ? 0 : 1;
}

/* The floor for one run of tvsl: only the system calls a typical run needs,
 * in the same order, and nothing else. Linked statically. */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    unsigned char block[120] = {0};
    if (argc < 2) return 1;
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0) return 1;
    if (read(fd, block, sizeof block) < 0) return 1;
    close(fd);
    fd = open(argv[1], O_RDWR);
    if (fd < 0 || write(fd, block, sizeof block) != (ssize_t)sizeof block) return 1;
    close(fd);
    fd = open(argv[1], O_RDWR);
    struct timespec times[2] = {{0, UTIME_OMIT}, {825829200, 0}};
    if (fd < 0 || futimens(fd, times) != 0) return 1;
    close(fd);
    static const char done[] = "OK : Time set.\nFine.\n";
    return write(1, done, sizeof done - 1) == (ssize_t)(sizeof done - 1) ? 0 : 1;
}

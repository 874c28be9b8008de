/* The open of the minimal programs, as a safe run makes it: the name
 * opened for no access (O_PATH), that descriptor asked what it is, and only
 * a regular file opened again through it in /proc/self/fd (found once a
 * run, and checked to be the proc file system), without waiting. Included
 * by each of them, which include what it needs first. */
#ifndef MINIMAL_OPEN_H
#define MINIMAL_OPEN_H

static int process_descriptors = -2;

static int descriptors(void) {
    if (process_descriptors != -2) return process_descriptors;
    struct statfs fs;
    process_descriptors = open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (process_descriptors >= 0 && (fstatfs(process_descriptors, &fs) != 0 || fs.f_type != PROC_SUPER_MAGIC)) {
        close(process_descriptors);
        process_descriptors = -1;
    }
    return process_descriptors;
}

static int open_regular(const char* name, int flags, struct stat* st) {
    int looked = open(name, O_PATH | O_CLOEXEC);
    if (looked < 0) return -1;
    int fd = -1;
    if (fstat(looked, st) == 0 && S_ISREG(st->st_mode) && descriptors() >= 0) {
        char number[16];
        int at = sizeof number - 1;
        number[at] = '\0';
        for (int n = looked; at == sizeof number - 1 || n > 0; n /= 10) number[--at] = (char)('0' + n % 10);
        fd = openat(process_descriptors, number + at, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    }
    close(looked);
    return fd;
}

#endif

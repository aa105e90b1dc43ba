// standard_descriptors.h - files opened above descriptors 0, 1 and 2, which stay the standard streams even when closed.
#pragma once

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// A file that a closed standard stream left its descriptor to would receive
// (or be taken for) the game's own input or output: fd moves above 2. Keeps
// a negative fd, and errno with it.
inline int above_standard(int fd) {
    if (fd < 0 || fd > 2) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    int error = errno;
    close(fd);
    errno = error;
    return moved;
}

// fopen for the modes korvel uses ("rb", "wb", "a"), never on 0, 1 or 2.
inline FILE *open_above_standard(const char *name, const char *mode) {
    int flags = mode[0] == 'r' ? O_RDONLY : mode[0] == 'a' ? O_WRONLY | O_CREAT | O_APPEND : O_WRONLY | O_CREAT | O_TRUNC;
    int fd = above_standard(open(name, flags | O_CLOEXEC, 0666));
    if (fd < 0) return nullptr;
    FILE *file = fdopen(fd, mode);
    if (!file) {
        int error = errno;
        close(fd);
        errno = error;
    }
    return file;
}

// saved_file - the files of SAVE and LOAD: atomic replacement, links followed, permissions kept, no blocking opens.

#include "files/saved_file.h"

#include "files/standard_descriptors.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string folder_of(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The file that `name` stands for: a chain of symbolic links followed to its
// end (which need not exist yet). Empty when the chain is too long or broken.
std::string link_target(const char *name) {
    std::string path = name;
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char to[PATH_MAX];
        ssize_t n = readlink(path.c_str(), to, sizeof to - 1);
        if (n <= 0) return "";
        to[n] = 0;
        path = to[0] == '/' ? std::string(to) : folder_of(path) + "/" + to;
    }
    return "";
}

// The permission bits the new file gets: those of the file it replaces, or
// the usual ones (mkstemp's are private). -1 when the target exists but is
// not a regular file.
int mode_for(const std::string &target) {
    struct stat st;
    if (stat(target.c_str(), &st) == 0) return S_ISREG(st.st_mode) ? int(st.st_mode & 07777) : -1;
    mode_t mask = umask(0);
    umask(mask);
    return int(0666 & ~mask);
}

int write_whole(int fd, const uint8_t *data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;
        data += n;
        size -= size_t(n);
    }
    return 1;
}

// Every signal but the faults (which cannot wait) is held back while the
// temporary file exists: whatever a signal then does (korvel's handlers, or
// the default end), it acts once the file is renamed or removed.
sigset_t signals_held_during_save(void) {
    sigset_t held;
    sigfillset(&held);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) sigdelset(&held, fault);
    return held;
}

constexpr char temporary_prefix[] = "korvel-save-";
constexpr size_t temporary_letters = 6;  // mkstemp's XXXXXX

int is_temporary_name(const char *name) {
    size_t prefix = sizeof temporary_prefix - 1;
    if (strncmp(name, temporary_prefix, prefix) != 0 || strlen(name) != prefix + temporary_letters) return 0;
    for (const char *c = name + prefix; *c; c++)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9'))) return 0;
    return 1;
}

// A killed korvel (SIGKILL cannot be caught) may leave its temporary file:
// those of korvel's own name, regular files of this user untouched for more
// than a minute (no save takes that long), are removed at the next SAVE in
// their folder.
void remove_stale_temporaries(const std::string &folder) {
    DIR *listing = opendir(folder.c_str());
    if (!listing) return;
    time_t now = time(nullptr);
    while (const dirent *entry = readdir(listing)) {
        if (!is_temporary_name(entry->d_name)) continue;
        std::string path = folder + "/" + entry->d_name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) continue;
        if (now - st.st_mtime > 60) unlink(path.c_str());
    }
    closedir(listing);
}

int write_through_temporary(const std::string &target, int mode, const uint8_t *data, size_t size) {
    std::string temp = folder_of(target) + "/" + temporary_prefix + "XXXXXX";
    int fd = above_standard(mkstemp(temp.data()));
    if (fd < 0) return 0;
    int ok = fchmod(fd, mode_t(mode)) == 0;
    ok = ok && write_whole(fd, data, size);
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

}  // namespace

int write_saved_game(const char *name, const uint8_t *data, size_t size) {
    std::string target = link_target(name);
    if (target.empty()) return 0;
    int mode = mode_for(target);
    if (mode < 0) return 0;
    remove_stale_temporaries(folder_of(target));
    sigset_t held = signals_held_during_save(), before;
    sigprocmask(SIG_BLOCK, &held, &before);
    int ok = write_through_temporary(target, mode, data, size);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return ok;
}

int read_saved_game(const char *name, uint8_t *data, size_t size) {
    int fd = above_standard(open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd < 0) return 0;
    struct stat st;
    int ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == off_t(size);
    for (size_t got = 0; ok && got < size;) {
        ssize_t n = read(fd, data + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = 0;
        else got += size_t(n);
    }
    close(fd);
    return ok;
}

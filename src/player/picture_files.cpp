// picture_files - korvel --pictures DIR: the loaded game's pictures as PNG files.

#include "player/picture_files.h"

#include "draw/picture.h"
#include "files/png_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

int write_picture_files(const char *dir) {
    static picture_screen screen;
    int written = 0;
    // A folder that is not there yet is made (its parent must be).
    mkdir(dir, 0777);
    for (int n = 0; n < picture_count(); n++) {
        if (!picture_exists(n)) continue;
        draw_picture(n, screen);
        char name[16];
        snprintf(name, sizeof name, "/%03d.png", n);
        std::string path = std::string(dir) + name;
        if (!write_picture_png(screen, path)) {
            fprintf(stderr, "korvel: no se pudo escribir %s: %s\n", path.c_str(), strerror(errno));
            return 1;
        }
        written++;
    }
    if (written == 0) fprintf(stderr, "korvel: el juego no tiene dibujos\n");
    return 0;
}

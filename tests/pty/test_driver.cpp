// korvel-test-driver - opens the screen on a snapshot and runs scripted screen-writer steps, for the terminal tests.
//
//   korvel-test-driver SNAPSHOT STEP...
//
// Steps, run in order after the screen is opened and the translation built:
//   text:T      grf_puts of T; "{n}" in T is the raw byte n (a control, a code)
//   mess:N      user message N through the message printer, then flushed
//   line:N      grf_line = N
//   goto:X,Y    grf_gotoxy(X, Y)
//   sep         grf_separator()
//   cls         grf_cls()
//   input       input(), then "(line)" and a newline with the typed line
//   wait        a key wait (grf_getch)
// Then the pending output is written and the screen closed. The front end is
// chosen as korvel chooses it: curses on a terminal it can drive, else the
// plain stream.
#include "korvel.h"
#include "front/device.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

static std::string script_bytes(const char *text) {
    std::string bytes;
    for (const char *p = text; *p; p++) {
        if (*p == '{') {
            char *end;
            long n = strtol(p + 1, &end, 10);
            if (*end == '}' && n > 0 && n < 256) {
                bytes += char(n);
                p = end;
                continue;
            }
        }
        bytes += *p;
    }
    return bytes;
}

static void run_step(const char *step) {
    if (strncmp(step, "text:", 5) == 0) {
        std::string bytes = script_bytes(step + 5);
        grf_puts((const byte *)bytes.c_str());
    } else if (strncmp(step, "mess:", 5) == 0) {
        out_text(mess, atoi(step + 5));
        rb_update();
    } else if (strncmp(step, "line:", 5) == 0) {
        grf_line = atoi(step + 5);
    } else if (strncmp(step, "goto:", 5) == 0) {
        int x = 0, y = 0;
        sscanf(step + 5, "%d,%d", &x, &y);
        grf_gotoxy(x, y);
    } else if (strcmp(step, "sep") == 0) {
        grf_separator();
    } else if (strcmp(step, "cls") == 0) {
        grf_cls();
    } else if (strcmp(step, "input") == 0) {
        input();
        grf_printf("(%s)\n", input_buffer);
    } else if (strcmp(step, "wait") == 0) {
        grf_getch();
    } else {
        fprintf(stderr, "korvel-test-driver: unknown step %s\n", step);
        exit(2);
    }
}

int main(int argc, char **argv) {
    if (argc < 2) {
        fputs("korvel-test-driver SNAPSHOT STEP...\n", stderr);
        return 2;
    }
    if (!load_snapshot(argv[1])) return 1;
    dev = choose_device(0);
    grf_init();
    fill_translation_table();
    for (int i = 2; i < argc; i++) run_step(argv[i]);
    rb_update();
    grf_end();
    return 0;
}

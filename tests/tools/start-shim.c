/* A preload shim for the tools' own tests: in the processes whose command line names $SHIM_EXE,
 * the first $SHIM_TIMES of them (counted in the file $SHIM_COUNT), Wine's win32u cannot load its
 * Unix half, as Wine's own set-up of a process failed once in hundreds of starts here; with
 * SHIM_HOW=exit such a process ends at once instead, a death before the window that is no
 * failure of Wine's. Everything else is left alone. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int chosen(void) {
    const char *exe = getenv("SHIM_EXE"), *count = getenv("SHIM_COUNT"), *times = getenv("SHIM_TIMES");
    if (!exe || !count || !times) return 0;
    char line[8192];
    int fd = open("/proc/self/cmdline", O_RDONLY);
    if (fd < 0) return 0;
    ssize_t n = read(fd, line, sizeof line - 1);
    close(fd);
    if (n <= 0) return 0;
    for (ssize_t i = 0; i < n; ++i)
        if (!line[i]) line[i] = ' ';
    line[n] = 0;
    if (!strstr(line, exe)) return 0;
    int done = 0;
    FILE *file = fopen(count, "r");
    if (file) {
        if (fscanf(file, "%d", &done) != 1) done = 0;
        fclose(file);
    }
    if (done >= atoi(times)) return 0;
    file = fopen(count, "w");
    if (file) {
        fprintf(file, "%d\n", done + 1);
        fclose(file);
    }
    return 1;
}

void *dlopen(const char *name, int mode) {
    static void *(*real)(const char *, int);
    if (!real) real = (void *(*)(const char *, int))dlsym(RTLD_NEXT, "dlopen");
    if (name && strstr(name, "win32u.so") && chosen()) {
        const char *how = getenv("SHIM_HOW");
        if (how && !strcmp(how, "exit")) _exit(3);
        return NULL;
    }
    return real(name, mode);
}

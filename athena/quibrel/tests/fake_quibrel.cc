// A stand-in for the browser that RequestHelp starts: records its argument
// vector and, when asked, reports "listening" after a delay.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// An unset variable and an empty one both give the fallback; text with no leading digits gives
// atoi's 0 instead.
static int env_int(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::puts("fake quibrel: writes each argument on its own line to $FAKE_QUIBREL_LOG,\n"
                  "waits $FAKE_QUIBREL_DELAY ms, sets the root's \"Quibrel Status\" to\n"
                  "$FAKE_QUIBREL_STATUS when that is set, then lingers $FAKE_QUIBREL_LINGER ms.");
        return 0;
    }
    // The log is written before the delay, so the arguments can be read while the status is still
    // pending. Mode "w" drops an earlier run's lines, and argv[0] is the first line.
    if (const char* log = std::getenv("FAKE_QUIBREL_LOG")) {
        if (FILE* f = std::fopen(log, "w")) {
            for (int i = 0; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
            std::fclose(f);
        }
    }
    usleep(env_int("FAKE_QUIBREL_DELAY", 0) * 1000);
    if (std::getenv("FAKE_QUIBREL_STATUS")) {
        Display* dpy = XOpenDisplay(nullptr);
        if (!dpy) return 1;
        int32_t v = env_int("FAKE_QUIBREL_STATUS", 0);
        // Format 8 with 4 elements stores the int's own four bytes in host order, so a reader has
        // to fetch four bytes and copy them back into an int32_t.
        XChangeProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "Quibrel Status", False),
                        XA_INTEGER, 8, PropModeReplace, reinterpret_cast<unsigned char*>(&v), 4);
        XSync(dpy, False);
        XCloseDisplay(dpy);
    }
    usleep(env_int("FAKE_QUIBREL_LINGER", 0) * 1000);
    return 0;
}

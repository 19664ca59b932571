// marnholt: edits the remote displays or the accepted hosts of the X server.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "olit.h"
#include "windows.h"

using namespace marnholt;

static const char kHelpDir[] = "/usr/X5/lib/X11/help/marnholt/";

static void usage(const char* prog) {
    char text[512];
    snprintf(text, sizeof text,
             "usage: %s -d|-h\nOptions:\n\td\tadminister outgoing remote displays "
             "(/usr/X/lib/Xconnections)\n\th\tadminister accepted remote hosts (/etc/X0.hosts)",
             prog);
    fprintf(stderr, "%s: %s\n", prog, text);
    exit(2);
}

int main(int argc, char** argv) {
    const char* prog = argv[0];
    // The program's own options leave argv before the toolkit reads it, as
    // the toolkit takes "-d" for -display.
    std::vector<char*> ours{argv[0]}, rest{argv[0]};
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        // Only these exact spellings are taken out, so "-display" still reaches the toolkit.
        bool mine = !strcmp(a, "-d") || !strcmp(a, "-h") || !strcmp(a, "-dh") || !strcmp(a, "-hd");
        (mine ? ours : rest).push_back(argv[i]);
    }
    ours.push_back(nullptr);
    bool d = false, h = false;
    // Keeps getopt from printing its own message; usage does the reporting.
    opterr = 0;
    int c;
    // The closing null pointer is part of the vector but not of the argument count, hence the
    // minus one.
    while ((c = getopt(int(ours.size()) - 1, ours.data(), "dh")) != -1) {
        if (c == 'd') d = true;
        if (c == 'h') h = true;
    }
    // Catches both wrong cases at once: no option leaves both false, and "-dh" or "-d -h" makes
    // both true. Exactly one list is edited in a run.
    if (d == h) usage(prog);

    _OlSetApplicationTitle("Administration Manager");
    // Counted before the null pointer is appended, so the toolkit sees just the real arguments.
    int rc = int(rest.size());
    rest.push_back(nullptr);
    Widget base = OlInitialize("TopLevelShell", "marnholt", &rc, rest.data());
    ol_set_warnings(ol_bool_resource("warnings", "Warnings", false));
    ListKind kind = d ? ListKind::Displays : ListKind::Hosts;
    build_window(base, kind, list_path(kind),
                 std::string(kHelpDir) + (d ? "display" : "host_name"));
    ol_main_loop();
    return 0;
}

// skerry-nscheck: exit 0 when this process is in a private mount namespace
// (the tailoring fixture may be written), 1 when it is not or cannot tell.
#include <cstdio>
#include <cstring>

#include "tailor_fixture.h"

int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::puts("usage: skerry-nscheck\n"
                  "Exit 0 when in a private mount namespace, 1 when not or unsure.");
        return 0;
    }
    bool yes = in_private_mount_namespace();
    std::puts(yes ? "private" : "not private");
    return yes ? 0 : 1;
}

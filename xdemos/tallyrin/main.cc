// tallyrin: switches the trap extension's statistics on and prints them on
// command.
#include <cstring>

#include "answer.h"
#include "client_start.h"

namespace {

// Every request; the device events KeyPress to MotionNotify.
void ask_for_everything(XETC* tc) {
    unsigned char requests[32], events[32] = {};
    memset(requests, 0xff, sizeof requests);
    for (int code = KeyPress; code <= MotionNotify; code++) events[code >> 3] |= 1 << (code & 7);
    XETrapSetStatistics(tc, True);
    XETrapSetRequests(tc, True, requests);
    XETrapSetEvents(tc, True, events);
}

}  // namespace

int main(int argc, char** argv) {
    Display* dpy;
    XETC* tc = trap_client_start(&argc, argv, "Display:  %s \n", &dpy);
    XETrapGetAvailRep avail;
    if (!XEGetAvailableRequest(tc, &avail) || !avail.statistics) {
        printf("\nStatistics not available from '%s'.\n", DisplayString(dpy));
        XEFreeTC(tc);
        return 1;
    }
    ask_for_everything(tc);
    char line[10];
    for (;;) {
        fputs("Stats Command (Zero, Quit, [Show])? ", stderr);
        // End of input is a Q: there is no one left to answer.
        Answer a = read_answer(stdin, line) ? parse_answer(line) : Answer::Quit;
        if (a == Answer::Quit) break;
        if (a == Answer::Show) {
            XETrapGetStatsRep stats;
            if (XEGetStatisticsRequest(tc, &stats))
                XEPrintStatistics(stdout, &stats, tc);
            else
                printf("The statistics could not be read.\n");
        } else if (a == Answer::Zero) {
            XETrapSetStatistics(tc, False);
        } else {
            printf("Invalid command, reenter!\n");
        }
        fflush(stdout);
    }
    XEFreeTC(tc);
    XCloseDisplay(dpy);
    return 0;
}

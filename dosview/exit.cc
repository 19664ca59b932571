#include <errno.h>
#include <signal.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "trace.h"
#include "valo.h"

// Safe to run from a signal handler once the window is gone: the flush is
// skipped when valoexit was entered from one (see the spine's handlers).
void valoexit() {
    TRACE(T_GENERAL, "valoexit\n");
    if (exit_started) return;
    exit_started = 1;
    if (dos_widget && XtDisplay(dos_widget)) XFlush(XtDisplay(dos_widget));
    valoState = EXITING;
    if (screen_shmid != -1) {
        // Remove only the segment we attached: another segment may have
        // taken the id since.
        struct shmid_ds ds;
        if (shmctl(screen_shmid, IPC_STAT, &ds) == 0 && ds.shm_cpid != 0 &&
            (screen_base == nullptr || ds.shm_nattch > 0))
            shmctl(screen_shmid, IPC_RMID, nullptr);
        screen_shmid = -1;
    }
    // Once the emulator is gone we belong to init: nobody is left to tell.
    if (parent_pid > 1 && getppid() == parent_pid) kill(parent_pid, SIGTERM);
    std::exit(0);
}

void fatal_error(const char* text) {
    const char* err = std::strerror(errno);
    TRACE(T_GENERAL, "%s: %s: %s.\n", progname, text, err);
    std::fprintf(stderr, "%s: %s: %s.\n", progname, text, err);
    valoexit();
}

void pellar_done() {
    if (debug_mask) {
        TRACE(T_GENERAL, "pellar_done: valo exiting\n");
        if (log_fp) std::fflush(log_fp);
    }
}

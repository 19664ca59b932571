/*
 * Ends the program after a normal request, a fatal error or a memory fault. The normal route runs
 * the hook and flushes X before the shared release step; the fault handler goes straight to that
 * step and leaves through _exit. exit_started is shared by both, so whichever begins first does
 * the work. The screen segment is removed only if remember_screen_segment recorded it earlier.
 */
#include <errno.h>
#include <signal.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "signal_line.h"
#include "trace.h"
#include "valo.h"

namespace {

// What the screen segment looked like when we attached it: an id is
// removed only while it still names that segment.
struct SegmentIdentity {
    int id = -1;
    pid_t cpid = 0;
    size_t size = 0;
    time_t ctime = 0;
};
// Until it is filled the id is -1, which matches no real segment, so nothing is removed.
SegmentIdentity screen_segment;

// The system can reuse an id after a segment is gone, so creator, size and change time must match
// as well. A failed query counts as not ours.
bool still_our_segment(int id) {
    struct shmid_ds ds;
    return id == screen_segment.id && shmctl(id, IPC_STAT, &ds) == 0 &&
           ds.shm_cpid == screen_segment.cpid && ds.shm_segsz == screen_segment.size &&
           ds.shm_ctime == screen_segment.ctime;
}

// The steps of the exit that are safe anywhere, a signal handler included.
void release_and_signal() {
    valoState = EXITING;
    if (screen_shmid != -1) {
        if (still_our_segment(screen_shmid)) shmctl(screen_shmid, IPC_RMID, nullptr);
        screen_shmid = -1;
    }
    // Once the emulator is gone we belong to init: nobody is left to tell.
    if (parent_pid > 1 && getppid() == parent_pid) kill(parent_pid, SIGTERM);
}

}  // namespace

void remember_screen_segment(int id) {
    struct shmid_ds ds;
    if (id < 0 || shmctl(id, IPC_STAT, &ds) != 0) return;
    screen_segment = {id, ds.shm_cpid, ds.shm_segsz, ds.shm_ctime};
}

void valoexit() {
    TRACE(T_GENERAL, "valoexit\n");
    if (exit_started) return;
    // Set before the hook runs, so a hook that calls valoexit just gets control back.
    exit_started = 1;
    // Runs before the flush so that X requests it queues are still sent.
    if (valoexit_hook) valoexit_hook();
    if (dos_widget && XtDisplay(dos_widget)) XFlush(XtDisplay(dos_widget));
    valoexit_after_flush();
}

void valoexit_after_flush() {
    release_and_signal();
    std::exit(0);
}

void fault_handler(int sig, siginfo_t* info, void*) {
    // Stands in for a missing info, so code and address read as zero below.
    siginfo_t none = {};
    none.si_signo = sig;
    if (!info) info = &none;
    int code = info->si_code;
    unsigned long addr = reinterpret_cast<unsigned long>(info->si_addr);
    SignalLine l;
    if (debug_mask & T_GENERAL) {
        l.s("Caught sig=").dec(sig).s(", errno=").dec(info->si_errno).s(", code=").dec(code);
        l.s(" addr=").hex(addr).s("\n").out(trace_fd());
    }
    // The signal must be told apart first because the code numbers overlap: SEGV_MAPERR and
    // BUS_ADRALN are both 1.
    if (sig == SIGSEGV) {
        l.s("\nvalo:ERROR:SIGSEGV\n");
        if (code == SEGV_MAPERR) l.s(" SEGV_MAPPERR");
        else if (code == SEGV_ACCERR) l.s(" SEGV_ACCERR");
    } else {
        l.s("\nvalo:ERROR:SIGBUS\n");
        if (code == BUS_ADRALN) l.s(" BUS_ADRALN");
        else if (code == BUS_ADRERR) l.s(" BUS_ADRERR");
        else if (code == BUS_OBJERR) l.s(" BUS_OBJERR");
    }
    l.s(" ").hex(addr).s("\n").out(2);
    if (!exit_started) {
        exit_started = 1;
        release_and_signal();
    }
    _exit(0);
}

void fatal_error(const char* text) {
    // Taken first, since tracing or printing may change errno.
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

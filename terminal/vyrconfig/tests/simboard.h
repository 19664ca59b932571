// A vyr-sim of a test's own: a board description in, its transcript out.
#pragma once

#include <signal.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "tmpdir.h"
#include "xharness.h"

struct SimBoard {
    TmpDir dir;
    xh::Child sim;
    std::string devdir() const { return dir / "dev"; }
    std::string transcript_path() const { return dir / "transcript"; }

    // Starts the simulator on the description; true once it listens.
    bool start(const std::string& board_desc) {
        std::ofstream(dir / "board.txt") << board_desc;
        std::string line;
        return sim.spawn({std::string(SUITE_BIN_DIR) + "/vyr-sim", "--devdir", devdir(), "--board",
                          dir / "board.txt", "--transcript", transcript_path()},
                         {}, true) &&
               sim.read_line(&line) && line == "ready";
    }
    // Ends the simulation; its transcript.
    std::string stop() {
        sim.kill(SIGTERM);
        sim.wait(10000);
        return xh::slurp(transcript_path());
    }
};

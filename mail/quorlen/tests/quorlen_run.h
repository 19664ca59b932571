// Runs the built quorlen for a test: inside nsrun with a mail system tree of
// the test's own at the fixed path (tailoring, alias database, help file and
// the stand-in submit program), as root or, through a set-user-id copy owned
// by the mail account, as an ordinary user.
#pragma once

#include <string>
#include <vector>

#include "run_input.h"

#include "dbm_builder.h"
#include "temp_dir.h"


class QuorlenRig {
  public:
    QuorlenRig();
    // The alias table's entries (table "aliases").
    void aliases(const std::vector<DbmEntry> &entries);
    // A member file in the lists directory, owned by the mail account.
    std::string member(const std::string &name, const std::string &text, int mode);
    std::string lists() const { return dir.file("lists"); }
    void script(const std::string &text) { dir.write("script", text); }
    std::string transcript() const;
    // The command line; user "" runs as root, else as that user.
    std::vector<std::string> command(const std::vector<std::string> &args,
                                     const std::string &user = "") const;
    RunResult run(const std::vector<std::string> &args, const std::string &input,
                  const std::string &user = "") const;
    TempDir dir;

  private:
    std::string tree_;
};

// The transcript with the Date header's time and the text sizes made fixed.
std::string steady(const std::string &transcript);

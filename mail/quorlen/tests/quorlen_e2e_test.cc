// The built quorlen, run as its users run it: through pipes and in a
// terminal, as the mail super-user and as an ordinary user through a
// set-user-id copy, with the member files compared byte for byte and the
// stand-in submit program's transcript compared whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "lock_holder.h"
#include "quorlen_run.h"
#include "termkit.h"

namespace {

// The menu ends without a line feed and piped input is not echoed, so in the expected texts the
// next output follows ">> " directly.
constexpr const char *kMenu = "\nType 'h' for list of lists, 'c' to create a list,\n"
                              "'q' to quit, or the name of the list you wish to adjust\n\n>> ";
// Printed before each command in manager mode, so the number of prompts in an expected text shows
// how many commands were taken.
constexpr const char *kManagerPrompt =
    "print list (p), verify list (v), add user (a), remove user (r), quit (q)?\n"
    "default is assumed to be user name to be added\n\n>>> ";

// Googletest builds a new fixture for each test, so aliases, member files and scripts set through
// rig do not carry over to the next. The helpers set up the usual list and look at the file a run
// leaves behind.
class Quorlen : public testing::Test {
  protected:
    // A skip in SetUp keeps the test body from running at all, so without root the tests are
    // reported as skipped, not failed.
    void SetUp() override {
        if (getuid() != 0)
            GTEST_SKIP() << "needs root to make the set-user-id copy and switch users";
    }
    QuorlenRig rig;
    // The managers are carol and dave, so "nobody" is an ordinary user of this list. The mode
    // picks the behaviour under test: with 0744 users may add or remove their own names, with 0644
    // they may only look, and with 0600 they are not offered the listing either. The text is given
    // as is, so a test can leave the last line without its line feed.
    std::string staff_with(const std::string &text, int mode) {
        rig.aliases({{"staff", "aliases", ":include:" + rig.lists() + "/staff"},
                     {"staff-request", "aliases", "carol,dave"}});
        return rig.member("staff", text, mode);
    }
    // The mask drops the file type bits. A missing file gives -1, which equals no mode, so the
    // comparison fails.
    static int mode_of(const std::string &path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    }
    static uid_t owner_of(const std::string &path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
    }
};

// The super-user line comes before the complaint, so the user is identified before the arguments
// are judged. The cases are an unknown letter, a lone "-" and an -f without its file.
TEST_F(Quorlen, UsageErrors) {
    // The first element names its type so that the compiler can deduce the list's type; the others
    // are bare braces.
    for (std::vector<std::string> args : {std::vector<std::string>{"-x"}, {"-", "staff"}, {"-f"}}) {
        RunResult r = rig.run(args, "");
        EXPECT_EQ(255, r.status) << args[0];
        EXPECT_EQ("You are a mail super-user\nInvalid argument\n"
                  "usage is: quorlen [-ch] [-f file] [arg ....]\n",
                  r.out)
            << args[0];
    }
}

// An unidentified user is turned away with status 255 before anything else is printed.
TEST_F(Quorlen, UnknownUser) {
    RunResult r = rig.run({"staff"}, "", "54321");
    EXPECT_EQ(255, r.status);
    EXPECT_EQ("Problem identifying user\n", r.out);
    r = rig.run({"-h"}, "", "mail");
    // A find result of 0 means that the output starts with this text; the rest of the help is left
    // open.
    EXPECT_EQ(0, r.out.find("You are a mail super-user\nLists here:")) << "the mail account itself";
}

TEST_F(Quorlen, ChangesWaitForTheMemberFileLock) {
    std::string path = staff_with("a@x\n", 0744);
    LockHolder held;
    ASSERT_TRUE(lock_hold_start(path.c_str(), true, &held));
    RunResult r;
    // rig.run returns only when the program has ended, so it needs its own thread. Until the join,
    // r belongs to that thread, and only EXPECT is used: an ASSERT returning early would destroy a
    // thread not yet joined and end the whole test program. The answers are no listing, yes to a
    // change, yes to being added.
    std::thread run([&] { r = rig.run({"staff"}, "n\ny\ny\n", "nobody"); });
    // 0.4 s is time for the program to reach the lock, and well within the 5 seconds or so for
    // which lock_member keeps trying.
    usleep(400000);
    EXPECT_EQ("a@x\n", TempDir::read(path)) << "not written while another holds the lock";
    // The lock must go before the join, or the program would use up its tries and give up.
    lock_hold_stop(&held);
    run.join();
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("a@x\nnobody\n", TempDir::read(path)) << r.out;
}

TEST_F(Quorlen, HelpFile) {
    RunResult r = rig.run({"-h"}, "", "nobody");
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("Lists here:\n  staff  the staff list\n\nMail list program exiting\n", r.out);

    std::string own = rig.dir.write("help", "my own help\n");
    r = rig.run({"-f", own, "-h"}, "", "nobody");
    EXPECT_EQ("my own help\n\nMail list program exiting\n", r.out);

    // The mail account may read this file; the user running quorlen may not.
    std::string secret = rig.member("secret", "not for you\n", 0600);
    // The "x" after the f is not taken as the file name: the message names the next argument, just
    // as with a plain -f.
    r = rig.run({"-fx", secret, "-h"}, "", "nobody");
    EXPECT_EQ("can't open helpfile '" + secret + "'\n\nMail list program exiting\n", r.out);
}

TEST_F(Quorlen, MenuEndsAtQuitAndAtEndOfInput) {
    // The blank line only brings the menu again, "h" prints the help and then the menu, and " q "
    // quits despite its blanks: three menus in all.
    RunResult r = rig.run({}, "  \nh\n q \n", "nobody");
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(std::string("Welcome to the mailing list program\n") + kMenu + kMenu +
                  "Lists here:\n  staff  the staff list\n" + kMenu + "Mail list program exiting\n",
              r.out);
    // End of input also gives status 0, but without the closing line that "q" prints.
    r = rig.run({}, "", "nobody");
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(std::string("Welcome to the mailing list program\n") + kMenu, r.out);
}

TEST_F(Quorlen, CreationRequestText) {
    // The four lines answer the four questions in order: name, description, present source,
    // maintainers.
    RunResult r = rig.run({"-c"}, "staff\nall of us\nnowhere yet\nbob, carol\n", "nobody");
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("Give name of list: Give a one line description of the list\n: "
              "Where is the list currently distributed from?\n: "
              "Who will be responible for the list?\n"
              "You can give multiple addresses, but one must be a local login\n: "
              "processing message....\n"
              "Your request has been passed to an administrator\n"
              "You will be notified in a short time when the list has been created\n"
              "You can then use this program to enter names into the list\n\n"
              "\nMail list program exiting\n",
              r.out);
    // The message text is what creation_body builds from the answers, with one line feed more at
    // its end. The expected text has D in place of the date, so the transcript goes through steady
    // first.
    EXPECT_EQ("argv submit\n"
              "options \"rmxto,cc*\"\n"
              "text N\n"
              "Date:     D\n"
              "From:     mail@gull.shore.example\n"
              "Subject:  Mailing list creation request\n"
              "To:       list-support\n"
              "\n"
              "Name of list\nstaff\n\nFunction:\nall of us\n\nDistributed from:\nnowhere yet\n\n"
              "Maintainers\nbob, carol\n"
              "reply 011 \"submitted\"\n"
              "eof\n",
              steady(rig.transcript()));
}

// A refusal by the mail system is told to the user but does not change the exit status, which
// stays 0.
TEST_F(Quorlen, RefusedRequestIsReported) {
    rig.script("message 0330 no such user\n");
    RunResult r = rig.run({"-c"}, "a\nb\nc\nd\n", "nobody");
    EXPECT_EQ(0, r.status);
    EXPECT_NE(std::string::npos,
              r.out.find("processing message....\n\nproblem processing rquest.  Try again later\n"))
        << r.out;
}

TEST_F(Quorlen, ManagerModeAddsVerifiesAndRemoves) {
    // The last line has no line feed on purpose: adding new@y must end "c@z" first, or the two
    // would run together.
    std::string path = staff_with("a@x\nbad@nowhere\nc@z", 0644);
    rig.script("address *@nowhere 0311 host unknown\n"
               "address *@nowhere.example 0311 no such host\n");
    // A name, a refused name, a known one, verify (removing the bad one), a
    // removal, an absent removal, print, and the quit command with a blank.
    RunResult r = rig.run({"staff"},
                          "new@y\neve@nowhere.example\nA@X\nv\ny\nr\nc@z\nr\nnone@x\np\nq \n");
    EXPECT_EQ(0, r.status);
    std::string m = kManagerPrompt;
    // Eight commands give eight prompts. "A@X" is found in the list as "a@x". Removing bad@nowhere
    // in the middle of the verification does not disturb it: c@z and new@y are still checked. The
    // absent name is reported and changes nothing.
    EXPECT_EQ("You are a mail super-user\n"
              "Adjusting list 'staff'\n"
              "You are in list manager mode\n" +
                  m + "new@y: OK\nadding user 'new@y'\n" + m +
                  "eve@nowhere.example: no such host\nIllegal address 'eve@nowhere.example'\n" + m +
                  "User 'A@X' already in list\n" + m +
                  "a@x: OK\nbad@nowhere: host unknown\nRemove user 'bad@nowhere' [Confirm] yes\r\n"
                  "removing user 'bad@nowhere'\nc@z: OK\nnew@y: OK\n" +
                  m + "give username to be removed: removing user 'c@z'\n" + m +
                  "give username to be removed: User 'none@x' not in list\n" + m +
                  "a@x\nnew@y\n" + m,
              r.out);
    // Of the four names the file held at its longest, bad@nowhere went during the verification and
    // c@z by command.
    EXPECT_EQ("a@x\nnew@y\n", TempDir::read(path));
    // Both removals replaced the file, and a new temporary file starts as 0600, so 0644 here shows
    // that the list's mode was put on the copy.
    EXPECT_EQ(0644, mode_of(path));
    // A single "argv submit" shows that one checker process answers all the questions. A@X is
    // absent because a name already in the list is refused before it is checked, while new@y
    // appears twice, once when added and once when verified.
    EXPECT_EQ("argv submit\n"
              "options \"vm\"\n"
              "sender \"skerry\"\n"
              "reply 011 \"options ok\"\n"
              "address \"new@y\"\n"
              "reply 011 \"ok\"\n"
              "address \"eve@nowhere.example\"\n"
              "reply 311 \"no such host\"\n"
              "address \"a@x\"\n"
              "reply 011 \"ok\"\n"
              "address \"bad@nowhere\"\n"
              "reply 311 \"host unknown\"\n"
              "address \"c@z\"\n"
              "reply 011 \"ok\"\n"
              "address \"new@y\"\n"
              "reply 011 \"ok\"\n",
              rig.transcript())
        << "the checker is killed: nothing is ever submitted";
}

// The alias says "Nobody" and the user is "nobody", so this also covers the comparison without
// letter case. The mode 0600 closes the list to ordinary users, but not to its manager.
TEST_F(Quorlen, RequestAliasMakesAManager) {
    rig.aliases({{"staff", "aliases", ":include:" + rig.lists() + "/staff"},
                 {"staff-request", "aliases", "carol,Nobody"}});
    std::string path = rig.member("staff", "a@x\n", 0600);
    // Input ends after the one name, so a last prompt is printed and the program leaves with
    // status 0.
    RunResult r = rig.run({"staff"}, "b@y\n", "nobody");
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("You are a manager of list 'staff'\nAdjusting list 'staff'\n"
              "You are in list manager mode\n" +
                  std::string(kManagerPrompt) + "b@y: OK\nadding user 'b@y'\n" + kManagerPrompt,
              r.out);
    EXPECT_EQ("a@x\nb@y\n", TempDir::read(path));
}

TEST_F(Quorlen, SelfModeJoinsAndLeaves) {
    std::string path = staff_with("a@x\nc@z", 0744);
    // Listing, then add my name.
    RunResult r = rig.run({"staff"}, "y\ny\ny\n", "nobody");
    EXPECT_EQ(0, r.status);
    // The listing is the file byte for byte: "c@z" has no line feed, so the next question follows
    // it on the same line.
    EXPECT_EQ("Adjusting list 'staff'\n"
              "would you like a listing of this list [Confirm] yes\r\na@x\nc@z"
              "Do you want to add or remove your name [Confirm] yes\r\n"
              "You (nobody) are not in this list\n"
              "do you wish to be added?  [Confirm] yes\r\n"
              "adding user 'nobody'\n",
              r.out);
    // The appended bytes are "\nnobody\n", the first line feed ending "c@z".
    EXPECT_EQ("a@x\nc@z\nnobody\n", TempDir::read(path));
    EXPECT_EQ(0744, mode_of(path));
    EXPECT_EQ("", rig.transcript()) << "a user's own name is not checked";

    // "n" declines the listing, the empty line accepts the default yes, "what" only brings the
    // question again, and "y" confirms the removal.
    r = rig.run({"staff"}, "n\n\nwhat\ny\n", "nobody");
    EXPECT_EQ("Adjusting list 'staff'\n"
              "would you like a listing of this list [Confirm] no\r\n"
              "Do you want to add or remove your name [Confirm] yes\r\n"
              "You (nobody) are already in this list\n"
              "do you wish to be removed?  [Confirm] Type yes or no.  <CR> defaults to yes\n"
              " [Confirm] yes\r\n"
              "removing user 'nobody'\n",
              r.out);
    // Not quite the starting text: "c@z" now has its line feed.
    EXPECT_EQ("a@x\nc@z\n", TempDir::read(path));
    EXPECT_EQ(0744, mode_of(path)) << "the new copy keeps the list's mode";
    EXPECT_EQ(owner_of(rig.lists()), owner_of(path)) << "and the mail account's ownership";
    struct stat st;
    for (const char *left : {"al."})
        EXPECT_NE(0, stat((rig.lists() + "/" + left).c_str(), &st));
}

// With mode 0644 a user who is no manager may see the list but not change it, and is offered a
// mail to the managers instead.
TEST_F(Quorlen, ClosedListsOfferARequest) {
    std::string path = staff_with("a@x\n", 0644);
    // Yes to the listing, yes to a request, no to confirmation, then the message up to the lone
    // "."; "not sent" comes after that and must not reach the mail.
    RunResult r = rig.run({"staff"}, "y\ny\nn\nplease add nobody\n.\nnot sent\n", "nobody");
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("list 'staff' can only be updated by its manager\n"
              "do you want to see who is on the list [Confirm] yes\r\na@x\n"
              "do you wish to mail a request to be added [Confirm] yes\r\n"
              "You may ask for confirmation of any changes requested.\n"
              "Answering no to the next question will save the list administrator's time.\n"
              "Do you require confirmation [Confirm] no\r\n"
              "sending request to list manager (carol,dave)\n"
              "specify names to be added or removed from list 'staff'\n"
              "end with .<CR> on a newline\n"
              "Processing message....\n"
              "Your request has been sent\n"
              "It will be processed in the next few days\n",
              r.out);
    // The request goes to the value of staff-request. The body is that of change_body with the
    // typed line as its one name: that line's own line feed and one more at the end of the message
    // make the two seen here.
    EXPECT_EQ("argv submit\n"
              "options \"rmxto,cc*\"\n"
              "text N\n"
              "Date:     D\n"
              "From:     mail@gull.shore.example\n"
              "Subject:  List change request\n"
              "To:       carol,dave\n"
              "\n"
              "Automatic request for addition to list: staff\n\nConfirmation NOT requested\n\n"
              "Names:\n\nplease add nobody\n\n"
              "reply 011 \"submitted\"\n"
              "eof\n",
              steady(rig.transcript()));
    // Asking for a change must leave the member file untouched.
    EXPECT_EQ("a@x\n", TempDir::read(path));

    // Now only one question is left, so a single "n" is enough.
    chmod(path.c_str(), 0600);
    r = rig.run({"staff"}, "n\n", "nobody");
    EXPECT_EQ("list 'staff' can only be updated by its manager\n"
              "do you wish to mail a request to be added [Confirm] no\r\n",
              r.out)
        << "a hidden list is not shown";
}

TEST_F(Quorlen, ListsThatCannotBeAdjustedHere) {
    // "central" has no ":include:" and so no member file. The list "far" is found through
    // far-outbound, whose value names another host; the plain alias "far" is not used when both
    // exist.
    rig.aliases({{"central", "aliases", "bob, carol"},
                 {"far-outbound", "aliases", ":include:/lists/far@elsewhere.example"},
                 {"far", "aliases", "unused"}});
    // One run takes the three lists in turn. The missing one asks nothing, so the two answers go
    // to "central" and "far".
    RunResult r = rig.run({"nolist", "central", "far"}, "n\nn\n", "nobody");
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("list 'nolist' does not exist\n"
              "alias 'central' is managed centrally\n"
              "do you wish to mail a request to change the list [Confirm] no\r\n"
              "Alias 'far-outbound' is expanded on machine 'elsewhere.example'\n"
              "do you wish to mail a request to change the list [Confirm] no\r\n",
              r.out);
    // The super-user's input is empty, so the question is answered no by itself; only the offer is
    // tested.
    r = rig.run({"far"}, "");
    EXPECT_NE(std::string::npos, r.out.find("[Confirm] no\r\n")) << "the super-user is offered it";

    // These aliases replace the earlier ones: with far-outbound gone, the message names "far". A
    // manager gets advice to log in there and no offer of a mail.
    rig.aliases({{"far", "aliases", ":include:/lists/far@elsewhere.example"},
                 {"far-request", "aliases", "nobody"}});
    r = rig.run({"far"}, "", "nobody");
    EXPECT_EQ("You are a manager of list 'far'\n"
              "Alias 'far' is expanded on machine 'elsewhere.example'\n"
              "Log in to 'elsewhere.example' and try again\n",
              r.out);
}

TEST_F(Quorlen, ManagerCreatesTheMemberFile) {
    // The file is made and then deleted, so that the alias points to a path where nothing exists.
    std::string path = staff_with("", 0644);
    unlink(path.c_str());
    // Yes to users changing their own names, no to changing those of others, and then "q" at the
    // manager prompt.
    RunResult r = rig.run({"staff"}, "y\nn\nq\n");
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("You are a mail super-user\nManager creation of list file\n"
              "Do you want any other users to be able to add / remove\ntheir own names [Confirm] yes\r\n"
              "And anyone else's name [Confirm] no\r\n"
              "Creating file '" + path + "'\nAdjusting list 'staff'\nYou are in list manager mode\n" +
                  kManagerPrompt,
              r.out);
    // 0744 is 0644 with the owner's execute bit added, which is how the yes to the first question
    // is kept.
    EXPECT_EQ(0744, mode_of(path));
    EXPECT_EQ(owner_of(rig.lists()), owner_of(path)) << "made by root, owned by the mail account";
    // The mode chosen above takes effect for an ordinary user, who is now asked about his own
    // name. An empty line would mean yes, but at end of input each question counts as no, so
    // nothing is changed.
    r = rig.run({"staff"}, "", "nobody");
    EXPECT_EQ("Adjusting list 'staff'\n"
              "would you like a listing of this list [Confirm] no\r\n"
              "Do you want to add or remove your name [Confirm] no\r\n"
              "Do you want to send a request to the list maintainer\n [Confirm] no\r\n"
              "sorry, no other options for mortals\n",
              r.out)
        << "end of input answers no";
}

// The exit status tells where the checker failed: 9 when it refuses the options, 8 when it cannot
// be started up, 7 when it is lost while checking an address.
TEST_F(Quorlen, CheckerFailuresEndTheProgram) {
    struct Case {
        const char *script;
        int status;
        const char *tail;
    } cases[] = {
        {"options 0302 bad parameter\n", 9, "verify: bad parameter\n"},
        {"die-after 1\n", 8, "Cannot initialize address checking\n"},
        {"die-after 2\n", 7, "b@y: Mail system problem\n"},
    };
    for (const Case &c : cases) {
        // The list is written anew for each case, so b@y is unknown every time and has to be
        // checked.
        staff_with("a@x\n", 0644);
        rig.script(c.script);
        RunResult r = rig.run({"staff"}, "b@y\n");
        EXPECT_EQ(c.status, r.status) << c.script;
        std::string out = r.out;
        // Only the end of the output is compared. When it is no longer than the tail the whole of
        // it is taken, as the subtraction would otherwise wrap round: 200 bytes with a tail of 25
        // start at 175.
        EXPECT_EQ(c.tail, out.substr(out.size() > strlen(c.tail) ? out.size() - strlen(c.tail) : 0))
            << c.script << out;
    }
}

// A new user at a terminal: the screen and the member file.
TEST_F(Quorlen, TerminalSession) {
    std::string path = staff_with("a@x\n", 0744);
    tk::Tmux t;
    ASSERT_TRUE(t.start(rig.dir.path(), rig.command({}, "nobody")));
    // Each key waits until its question is on the screen, and ASSERT ends the test at the first
    // one that does not appear, as later keys would answer the wrong question.
    ASSERT_TRUE(t.wait_text(">> "));
    t.type("staff\n");
    ASSERT_TRUE(t.wait_text("would you like a listing of this list [Confirm]"));
    // Return alone takes the default yes, so the listing must appear.
    t.type("\n");
    ASSERT_TRUE(t.wait_text("a@x"));
    ASSERT_TRUE(t.wait_text("Do you want to add or remove your name [Confirm]"));
    t.type("y\n");
    ASSERT_TRUE(t.wait_text("do you wish to be added?  [Confirm]"));
    t.type("y\n");
    ASSERT_TRUE(t.wait_text("adding user 'nobody'"));
    // The list was chosen from the menu, not given as an argument, so the program goes on after
    // the change and has to be told to quit.
    t.type("q\n");
    EXPECT_EQ(0, t.wait_exit());
    EXPECT_TRUE(t.wait_text("Mail list program exiting"));
    EXPECT_EQ("a@x\nnobody\n", TempDir::read(path));
}

} // namespace

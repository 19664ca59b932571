// A reader rewriting its mailbox is killed at many instants while another
// process delivers new mail: afterwards every kept message and every new one
// is in the mailbox exactly once, and the deleted ones all or not at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "temp_dir.h"
#include "tobrin_run.h"

namespace {

constexpr int kOld = 120, kDeleted = 60, kNew = 12;

// Delivers one message as the mail system does: locked append, and again if
// the file was replaced while we waited for the lock.
void deliver(const std::string &box, const std::string &message) {
    for (;;) {
        int fd = open(box.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
        if (fd < 0)
            _exit(2);
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        if (fcntl(fd, F_SETLKW, &fl) != 0)
            _exit(3);
        struct stat a, b;
        if (fstat(fd, &a) == 0 && stat(box.c_str(), &b) == 0 && a.st_ino == b.st_ino) {
            std::string text = kPrefix + message + kPrefix;
            if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
                _exit(4);
            close(fd);
            return;
        }
        close(fd);
    }
}

int count_of(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

std::string id(const std::string &tag, int k) {
    return "Message-Id: <" + tag + std::to_string(k) + "@x.example>\n";
}

TEST(TobrinKill, NoMailLostWhenKilledDuringRewrite) {
    for (int round = 0; round < 24; round++) {
        TempDir dir;
        std::string box = dir.file("box"), all;
        for (int k = 1; k <= kOld; k++)
            all += kPrefix + sample_message(k, 40) + kPrefix;
        dir.write("box", all);

        std::vector<std::string> cmd = tobrin_command(dir.path(), {box});
        int in[2], out[2];
        ASSERT_EQ(0, pipe(in));
        ASSERT_EQ(0, pipe(out));
        pid_t reader = fork();
        if (reader == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            exec_command(cmd);
        }
        close(in[0]);
        close(out[1]);
        // Wait for the scan to finish, then start the rewrite.
        std::string seen;
        char buf[4096];
        while (seen.find("messages total.") == std::string::npos) {
            ssize_t n = read(out[0], buf, sizeof buf);
            ASSERT_GT(n, 0) << seen;
            seen.append(buf, static_cast<size_t>(n));
        }
        pid_t appender = fork();
        if (appender == 0) {
            for (int k = 1; k <= kNew; k++) {
                std::string m = sample_message(1000 + k, 3);
                m.replace(m.find("Message-Id: "), id("id", 1000 + k).size(), id("new", k));
                deliver(box, m);
                usleep(300);
            }
            _exit(0);
        }
        std::string cmds = "d 1-" + std::to_string(kDeleted) + "\no\ny\n";
        ASSERT_EQ(static_cast<ssize_t>(cmds.size()), write(in[1], cmds.data(), cmds.size()));
        std::this_thread::sleep_for(std::chrono::microseconds(120 * round));
        kill(reader, SIGKILL);
        int status = 0;
        waitpid(reader, &status, 0);
        waitpid(appender, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "appender, round " << round;
        close(in[1]);
        close(out[0]);

        std::string text = TempDir::read(box);
        int deleted_seen = 0;
        for (int k = 1; k <= kDeleted; k++)
            deleted_seen += count_of(text, id("id", k));
        EXPECT_TRUE(deleted_seen == 0 || deleted_seen == kDeleted)
            << "round " << round << ": " << deleted_seen << " deleted messages left";
        for (int k = kDeleted + 1; k <= kOld; k++)
            EXPECT_EQ(1, count_of(text, id("id", k))) << "round " << round << " message " << k;
        for (int k = 1; k <= kNew; k++)
            EXPECT_EQ(1, count_of(text, id("new", k))) << "round " << round << " new " << k;
        // The next reader sees every message, whatever state the index was left in.
        int messages = (deleted_seen ? kOld : kOld - kDeleted) + kNew;
        RunResult r = run_tobrin(dir.path(), {box}, "q\ny\n");
        EXPECT_EQ(0, r.status) << "round " << round << "\n" << r.out;
        EXPECT_NE(std::string::npos,
                  r.out.find(" " + std::to_string(messages) + " messages total."))
            << "round " << round << "\n"
            << r.out;
    }
}

} // namespace

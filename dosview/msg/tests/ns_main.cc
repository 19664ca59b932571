// Runs this test program inside its own mount namespace, where /tmp,
// /usr/lib/rondel and /etc/default take writes that vanish with it, so the
// fixed paths of the message code are the tests' own.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::string> own_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    for (size_t start = 0; start < all.size();) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        args.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

int enter_namespace() {
    if (std::getenv("MSG_TEST_INSIDE")) return 0;
    std::error_code ec;
    std::string self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (self.empty()) return 0;
    std::vector<std::string> args = {MSG_NSRUN, "--dir", "/usr/lib/rondel/rondelmsg", "--dir",
                                     "/usr/lib/rondel/zeb", "--dir", "/etc/default", "--dir",
                                     "/tmp", "--", self};
    std::vector<std::string> own = own_arguments();
    args.insert(args.end(), own.begin() + (own.empty() ? 0 : 1), own.end());
    setenv("MSG_TEST_INSIDE", "1", 1);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

const int entered = enter_namespace();

}  // namespace

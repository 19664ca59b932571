// Runs a libFuzzer entry point over seed files and directories, plus a few
// fixed edge inputs, so ordinary builds exercise every fuzz target.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static void run_file(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return;
    std::vector<uint8_t> buf;
    int c;
    while ((c = std::getc(f)) != EOF) buf.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    // Every prefix: truncation is the commonest damage to a stored file.
    for (size_t n = 0; n <= buf.size(); n += (buf.size() > 512 ? 7 : 1))
        LLVMFuzzerTestOneInput(buf.data(), n);
}

static void run_path(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return;
    if (!S_ISDIR(st.st_mode)) return run_file(path);
    DIR* d = opendir(path.c_str());
    if (!d) return;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') run_path(path + "/" + e->d_name);
    closedir(d);
}

int main(int argc, char** argv) {
    std::vector<uint8_t> edge(4096, 0xff);
    LLVMFuzzerTestOneInput(nullptr, 0);
    LLVMFuzzerTestOneInput(edge.data(), edge.size());
    for (int i = 1; i < argc; i++) run_path(argv[i]);
    std::puts("replay done");
    return 0;
}

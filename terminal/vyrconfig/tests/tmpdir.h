// A temporary directory of a test's own, removed with everything in it.
#pragma once

#include <cstdlib>
#include <string>

struct TmpDir {
    std::string path;
    TmpDir() {
        char tmpl[] = "/tmp/vyrtest.XXXXXX";
        if (mkdtemp(tmpl)) path = tmpl;
    }
    ~TmpDir() {
        if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

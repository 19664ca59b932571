// A fresh directory under /tmp for one test, removed with everything in it.
#pragma once

#include <string>

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    // Writes text to name (relative to the directory); returns the full path.
    std::string write(const std::string &name, const std::string &text) const;
    static std::string read(const std::string &path);

  private:
    std::string path_;
};

// The valo window's pixels as the X server holds them, for tests and
// benchmarks driving the simulator from a script.
#pragma once

#include <string>

// Writes the DOS window of $DISPLAY to `path` as a binary PPM. Returns
// "WIDTHxHEIGHT", or "" with *err set.
std::string screenshot(const std::string& path, std::string* err);

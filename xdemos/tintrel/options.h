// tintrel's options: the table, the command line, the help text and the
// resolution of each value (command line, then the user's resources, then
// the default). No X here: the resource lookup is passed in.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tintrel {

struct OptionSpec {
    const char *option;
    const char *resource;
    const char *resource_class;
    const char *description;
    const char *default_value; // nullptr: the program's name as invoked
};

constexpr int kOptionCount = 9;
extern const OptionSpec kOptions[kOptionCount];

// Resource values must be shorter than this.
constexpr size_t kMaxResourceValue = 200;

struct CommandLine {
    std::string invoked;                      // argv[0]
    std::string name = "tintrel";             // the name resources are looked up under
    std::map<std::string, std::string> given; // resource name -> value
    std::vector<std::string> rest;            // arguments that are no option
    std::string error;                        // set when the program must end with status 1
};

CommandLine parse_command_line(const std::vector<std::string> &argv);

std::string help_text(const std::string &invoked);

// A resource as a database holds it.
struct Resource {
    std::string type, value;
};
// (full name, full class) -> the resource, if the user's resources have it.
using Lookup = std::function<std::optional<Resource>(const std::string &, const std::string &)>;

struct Values {
    std::map<std::string, std::string> by_resource; // every option's value
    std::string error;
    const std::string &operator[](const char *resource) const { return by_resource.at(resource); }
};

// Every option's value: the command line over `user` over the default.
Values resolve(const CommandLine &cl, const Lookup &user);

} // namespace tintrel

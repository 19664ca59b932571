/*
 * Turns an argument vector into option values in two steps, both driven by one table.
 * parse_command_line records what was typed, keyed by resource name; resolve then takes, for each
 * table row, the typed value, the looked-up resource or the default. Failures come back as text in
 * the returned struct's error, so check that before using the other members. help_text prints the
 * same rows with the same rule for a null default.
 */
#include "options.h"

#include <cstdio>

namespace tintrel {

// Row order is the order of the help lines and of the lookups in resolve. A default of "on" or
// "off" also makes the option a flag that takes no value.
const OptionSpec kOptions[kOptionCount] = {
    {"-display", "display", "Display", "display to use", ""},
    {"-name", "name", "Name", "name of command", nullptr},
    {"-title", "title", "Title", "title of window and icon", "tintrel"},
    {"-geometry", "geometry", "Geometry", "geometry string", ""},
    {"-help", "help", "Help", "print help", "off"},
    {"-scroll", "scroll", "Scroll", "number of colors to scroll", "64"},
    {"-show", "show", "Show", "number of colors to show", "64"},
    {"-fg", "foreground", "Foreground", "default foreground color", "black"},
    {"-bg", "background", "Background", "default background color", "white"},
};

namespace {

std::string default_of(const OptionSpec &o, const std::string &invoked) {
    return o.default_value ? o.default_value : invoked;
}

const OptionSpec *find_option(const std::string &arg) {
    for (const OptionSpec &o : kOptions)
        if (arg == o.option)
            return &o;
    return nullptr;
}

} // namespace

CommandLine parse_command_line(const std::vector<std::string> &argv) {
    CommandLine cl;
    cl.invoked = argv.empty() ? "tintrel" : argv[0];
    // -name is searched for ahead of the main pass, so a trailing one fails before anything is
    // stored: "-show 7 -name" returns with given still empty.
    for (size_t i = 1; i < argv.size(); ++i)
        if (argv[i] == "-name") {
            if (i + 1 == argv.size()) {
                cl.error = cl.invoked + ": -name requires name argument\n";
                return cl;
            }
            cl.name = argv[i + 1];
            break;
        }
    for (size_t i = 1; i < argv.size(); ++i) {
        const OptionSpec *o = find_option(argv[i]);
        if (!o) {
            cl.rest.push_back(argv[i]);
            continue;
        }
        std::string def = default_of(*o, cl.invoked);
        if (def == "on" || def == "off") {
            // A flag stores the opposite of its default and consumes no further argument, so
            // -help, with default "off", stores "on".
            cl.given[o->resource] = def == "on" ? "off" : "on";
        } else if (i + 1 < argv.size()) {
            // Stepping i past the value keeps it from being read as an option itself, even if it
            // starts with a dash.
            cl.given[o->resource] = argv[++i];
        } else {
            cl.rest.push_back(argv[i]); // an option without its value is left over
        }
    }
    return cl;
}

std::string help_text(const std::string &invoked) {
    std::string s = "Valid options are ([default]):\n";
    char line[512];
    for (const OptionSpec &o : kOptions) {
        std::snprintf(line, sizeof line, "\t%-20s %s [%s]\n", o.option, o.description,
                      default_of(o, invoked).c_str());
        s += line;
    }
    return s;
}

Values resolve(const CommandLine &cl, const Lookup &user) {
    Values v;
    for (const OptionSpec &o : kOptions) {
        std::optional<Resource> r;
        auto given = cl.given.find(o.resource);
        if (given != cl.given.end())
            r = Resource{"String", given->second};
        else if (user)
            r = user(cl.name + "." + o.resource, std::string("Tintrel.") + o.resource_class);
        // A typed value was wrapped as type "String" above, so only the size limit can refuse it.
        // A looked-up resource can fail on either test, and the defaults are not tested.
        if (r && (r->type != "String" || r->value.size() >= kMaxResourceValue)) {
            v.error = "bad resource type or size\n";
            return v;
        }
        v.by_resource[o.resource] = r ? r->value : default_of(o, cl.invoked);
    }
    return v;
}

} // namespace tintrel

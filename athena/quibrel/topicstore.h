// The browser's topic store: the loaded help file, the current topic and
// the load and save operations. The windows reach in only through the hooks,
// so the store runs without a display.
#pragma once

#include <functional>
#include <string>

#include "helpfile.h"

namespace quibrel {

enum class Mode { Read, Edit };

// What the windows supply. Unset hooks do nothing.
struct StoreHooks {
    // Stores the text window's text into the shown topic, then shows
    // topic `index` (-1: "NONE" and an empty text).
    std::function<void(int index)> show_topic;
    // Prints "Quibrel: Message=%s\n" and pops up the message window.
    std::function<void(const std::string& text)> show_message;
    std::function<void(const std::string& title)> set_title;
    std::function<void(bool sensitive)> set_save_sensitive;
};

struct HelpBrowser {
    HelpTable table;
    int current = -1;
    int shown = -1;  // kept by the show-topic hook
    std::string loaded_name;  // the name as last given to a successful load
    std::string file_name;
    std::string directory;
    std::string cwd;  // the directory reported for a name found as it stands
    Mode mode = Mode::Read;
    StoreHooks hooks;
};

// Loads `name` unless it is the loaded file (that name, found in the loaded
// file's directory), then selects topic `id`
// (topic 0 when no topic has it). 1 when a topic is shown, 0 when the file
// cannot be opened or is not a help file; the old table, name and directory
// then stay.
int OpenHelp(HelpBrowser& b, const char* search_path, const std::string& name,
             const std::string& id, const std::string& topic_name);

// Stores the shown text and writes the table to `path`: a new file in the
// same directory renamed over the target (the file a symlink names), with
// the target's mode. A failed save leaves the old file and shows
// "Could not write to [%s]\nFile Not Saved!". True when saved.
bool SaveHelp(HelpBrowser& b, const std::string& path);

// Writes `bytes` to `path` by a checked write of a new file and a rename.
bool replace_file(const std::string& path, const std::string& bytes);

}  // namespace quibrel

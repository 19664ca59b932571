/*
 * Loads help files into the browser's topic table, picks the topic to show, and writes the table
 * back to disk. OpenHelp checks whether the wanted file is already held, loads it if not, then
 * looks up the topic and shows it through the hooks. SaveHelp has the shown text stored first,
 * then formats the table and hands the bytes to replace_file, which swaps a finished temporary
 * file into place. HelpBrowser carries all state between calls.
 */
#include "topicstore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <new>

namespace quibrel {

namespace {

void message(HelpBrowser& b, const std::string& text) {
    if (b.hooks.show_message) b.hooks.show_message(text);
}

void show(HelpBrowser& b, int index) {
    if (b.hooks.show_topic) b.hooks.show_topic(index);
}

void save_sensitive(HelpBrowser& b, bool on) {
    if (b.mode == Mode::Edit && b.hooks.set_save_sensitive) b.hooks.set_save_sensitive(on);
}

// Loads the named file into the table; false (with its message) when it
// cannot be opened or read as a help file.
bool load(HelpBrowser& b, const char* search_path, const std::string& name) {
    std::string dir;
    HelpStream f = HelpFileFind(search_path, name, b.cwd, &dir);
    if (!f) {
        message(b, "Quibrel: Could not open [" + name + "]");
        save_sensitive(b, false);
        return false;
    }
    // Parsing fills a separate table, so a file that turns out not to be a help file leaves
    // b.table and the recorded names as they were.
    std::unique_ptr<HelpTable> fresh;
    bool ok;
    try {
        std::string bytes = read_stream(f.get());
        fresh.reset(new HelpTable);
        ok = parse_help(bytes, fresh.get());
    } catch (const std::bad_alloc&) {
        message(b, "Quibrel: OpenHelp() could not allocate memory");
        std::exit(255);
    }
    if (!ok) {
        message(b, "Quibrel: [" + name + "] is not a help file");
        return false;
    }
    for (int i = 0; i < fresh->count; ++i) b.table.topics[i] = std::move(fresh->topics[i]);
    b.table.count = fresh->count;
    b.loaded_name = name;
    b.file_name = name;
    b.directory = dir;
    if (b.hooks.set_title) b.hooks.set_title("QUIBREL: " + name);
    save_sensitive(b, true);
    return true;
}

// The file a save should replace: the end of a symlink chain, if any.
std::string save_target(const std::string& path) {
    struct stat st;
    // Renaming over a symlink would replace the link itself, so its resolved target is used. If
    // realpath fails, the path is returned as given.
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char buf[PATH_MAX];
        if (realpath(path.c_str(), buf)) return buf;
    }
    return path;
}

// Whether `name` along `search_path` is the file already loaded: the same
// name found in the same directory. A file of that name elsewhere is
// another file.
bool is_loaded(const HelpBrowser& b, const char* search_path, const std::string& name) {
    if (b.loaded_name.empty() || name != b.loaded_name) return false;
    std::string dir;
    if (!HelpFileFind(search_path, name, b.cwd, &dir)) return true;  // keep what is loaded
    if (dir == b.directory) return true;
    // Two spellings can name one directory, for instance through a symlink, so the resolved paths
    // are compared. If either does not resolve, the file counts as another one and is loaded.
    char a[PATH_MAX], c[PATH_MAX];
    return realpath(dir.empty() ? "/" : dir.c_str(), a) &&
           realpath(b.directory.empty() ? "/" : b.directory.c_str(), c) && std::string(a) == c;
}

}  // namespace

int OpenHelp(HelpBrowser& b, const char* search_path, const std::string& name,
             const std::string& id, const std::string& topic_name) {
    if (!is_loaded(b, search_path, name)) {
        // This must come before load: the hook stores the window's text into the shown topic, and
        // after a load that old text would land in the new table.
        b.current = -1;
        show(b, -1);
        if (!load(b, search_path, name)) return 0;
    }
    int index = TopicLookup(b.table, id);
    if (index < 0) {
        message(b, "Quibrel: TopicId [" + id + "] not found.\nTopicName=[" + topic_name +
                       "]\nFilename=[" + b.file_name + "]\n\nConsult Application developer.\n");
        index = 0;
    }
    b.current = index;
    show(b, b.current);
    return 1;
}

bool replace_file(const std::string& path, const std::string& bytes) {
    std::string target = save_target(path);
    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    // The temporary file sits beside the target because rename cannot cross file systems. "/a/b"
    // gives "/a/.quibrelXXXXXX" and a bare "b" gives "./.quibrelXXXXXX".
    std::string tmp = dir + (slash == std::string::npos ? "/" : "") + ".quibrelXXXXXX";
    int fd = mkstemp(&tmp[0]);
    if (fd < 0) return false;
    struct stat st;
    mode_t mode;
    if (stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is put back at once. A mask of 022 gives
        // a new file mode 0644.
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // mkstemp creates the file for its owner alone, so the mode has to be set explicitly.
    bool ok = fchmod(fd, mode) == 0;
    for (size_t done = 0; ok && done < bytes.size();) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    // Closing can still report a write error, so it is checked before the rename puts the file in
    // place.
    if (close(fd) != 0) ok = false;
    if (ok && rename(tmp.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) unlink(tmp.c_str());
    return ok;
}

bool SaveHelp(HelpBrowser& b, const std::string& path) {
    // Showing the current topic again makes the hook store the window's text, so that format_help
    // sees the latest edits.
    show(b, b.current);
    if (replace_file(path, format_help(b.table))) return true;
    message(b, "Could not write to [" + path + "]\nFile Not Saved!");
    return false;
}

}  // namespace quibrel

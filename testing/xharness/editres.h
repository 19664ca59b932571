// A client of the editres protocol that every Athena (Xaw) program answers:
// the widget tree of a running program, with each widget's name, class and
// window, so tests find and click named widgets.
//
// The request goes out as a ClientMessage "Editres" to the program's shell
// window; the program fetches it from our "EditresComm" selection (target
// "EditresCommand"), then takes that selection over and hands us the reply
// when we convert it to "EditresClientVal".
//
// Only the tree is asked for. Requests that name a widget (GetValues,
// GetGeometry) carry widget ids as 32 bits and fail on 64-bit builds whose
// heap lies above 4 GB; geometry comes from each widget's window instead
// (root_geometry), and texts from its pixels (textread.h).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace xh {

struct EditresWidget {
    std::vector<uint32_t> ids;  // from the tree's root down to this widget
    std::string name;
    std::string cls;
    Window window = 0;  // 0: not realized; 2: an object without a window
    std::string path;   // the names from the root joined by "."
    int depth() const { return static_cast<int>(ids.size()) - 1; }
};

class Editres {
  public:
    explicit Editres(const std::string& display);
    ~Editres();
    Editres(const Editres&) = delete;
    Editres& operator=(const Editres&) = delete;
    bool ok() const { return dpy_ != nullptr; }
    Display* dpy() const { return dpy_; }

    // The whole tree of the program whose shell window is `shell`, parents
    // before children; empty when it does not answer in time.
    std::vector<EditresWidget> tree(Window shell, int timeout_ms = 5000);

    // One request and its reply: `op` and `body` as the protocol defines
    // them; the reply's type byte (0 formatted, 1 an error text, 2 a
    // protocol mismatch) and data. None on time-out.
    struct Reply {
        int type = -1;
        std::vector<uint8_t> data;
    };
    std::optional<Reply> request(Window shell, uint8_t op, const std::vector<uint8_t>& body,
                                 int timeout_ms = 5000);

    // The error text of the last failed request or parse.
    const std::string& error() const { return error_; }

  private:
    struct Property {
        std::vector<uint8_t> bytes;
    };
    bool wait_reply(uint8_t serial, const std::vector<uint8_t>& packet, Reply* out,
                    int timeout_ms);
    Property read_reply(Atom prop);
    bool unpack(const std::vector<uint8_t>& bytes, Reply* out);
    Display* dpy_ = nullptr;
    Window win_ = 0;
    uint8_t serial_ = 0;
    long version_ = 5;
    std::string error_;
};

// The first widget whose name, or whose dotted path's end, is `name` (e.g.
// "label" or "box.label"); none when absent.
std::optional<EditresWidget> find_widget(const std::vector<EditresWidget>& tree,
                                         const std::string& name);

// Parses a SendWidgetTree reply; false on a malformed one.
bool parse_widget_tree(const std::vector<uint8_t>& data, std::vector<EditresWidget>* out);

}  // namespace xh

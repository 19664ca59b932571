// The help-request exchange through two properties on the root window of
// the default screen: "Quibrel Status" (INTEGER, format 8, four bytes in
// host order; 4321 a browser listens, 1234 none does) and "Quibrel File"
// (STRING "file:topic-id:topic-name", written by a client).
#pragma once

#include <X11/Intrinsic.h>

#include <optional>
#include <string>
#include <string_view>

#include "topicstore.h"

namespace quibrel {

constexpr int kStatusListening = 4321;
constexpr int kStatusNone = 1234;
// Longest file and topic names a request may carry; longer ones are
// dropped, never cut.
constexpr size_t kMaxRequestFile = 127;
constexpr size_t kMaxRequestTopic = 79;

struct Request {
    std::string file, id, topic_name;
};
// A "Quibrel File" value split at its first and last ':'; an id that is not
// 13 bytes becomes "000000%000000". None for a value without ':' or with a
// name over the limits.
std::optional<Request> split_request(std::string_view value);

void InternAtoms(Display* dpy);
void WriteStatus(Display* dpy, int value);
// 4321 only when the property is INTEGER and its first four bytes hold
// 4321; otherwise (missing included) 1234.
int ReadStatus(Display* dpy);

// Reads "Quibrel File" and opens what it asks for along PATH. In edit mode
// only the edited file's topics are selected; a request for another file
// shows "Quibrel: request for [%s] ignored while editing".
void HandleFileRequest(Display* dpy, HelpBrowser& b);

// Whether `ev` is a change of "Quibrel File" on the root window; the
// browser's event loop hands those to HandleFileRequest.
bool is_file_request(Display* dpy, const XEvent& ev);

// Status 1234, both properties deleted, synced; then exit status 0.
[[noreturn]] void ExitBrowser(Display* dpy);

struct RequestOptions {
    const char* program = "quibrel";  // looked up on PATH
    int wait_ms = 30000;  // longest wait for a started browser's status
};

// The client side: writes the request for a listening browser, else starts
// `program` with file, id and name as three arguments and waits (widget
// insensitive) until it reports, exits or the wait is over. Returns the
// status read first.
int RequestHelp(Widget w, const char* file, const char* id, const char* name,
                const RequestOptions& opt = {});

}  // namespace quibrel

/*
 * Keeps a table of handles, actions and methods and, when a callback resource fires, runs the
 * routines of the methods bound to the matching action. Set-up goes top down: an action needs its
 * handle, and bind needs both the action and the method. Because bind copies the method, its
 * routines have to be set first. A firing callback enters at registry_callback, which passes the
 * shared registry and the resource name to registry_run. The add and find functions return
 * pointers into vectors, which a later add to the same vector can invalidate.
 */
#include "registry.h"

#include <cstdio>

namespace tv {

Registry registry;

namespace {

// Longest accepted names in bytes, inclusive: a handle name of 51 passes and one of 52 is refused.
// Callback resource names are held to kActionName as well.
constexpr size_t kHandleName = 51, kActionName = 49, kMethodName = 51;

bool fits(const std::string& s, size_t max) { return !s.empty() && s.size() <= max; }

std::string bounded(const std::string& s) { return s.size() > kMaxDescription ? s.substr(0, kMaxDescription) : s; }

}  // namespace

RegistryHandle* find_handle(Registry& r, const std::string& name) {
    for (RegistryHandle& h : r.handles)
        if (h.name == name) return &h;
    return nullptr;
}

RegistryAction* find_action(RegistryHandle* h, const std::string& name) {
    if (!h) return nullptr;
    for (RegistryAction& a : h->actions)
        if (a.name == name) return &a;
    return nullptr;
}

RegistryAction* find_action_by_callback(RegistryHandle* h, const std::string& callback) {
    if (!h) return nullptr;
    for (RegistryAction& a : h->actions)
        if (a.callback == callback) return &a;
    return nullptr;
}

RegistryMethod* find_method(Registry& r, const std::string& name) {
    for (RegistryMethod& m : r.methods)
        if (m.name == name) return &m;
    return nullptr;
}

RegistryHandle* add_handle(Registry& r, const std::string& name) {
    if (!fits(name, kHandleName) || find_handle(r, name)) return nullptr;
    r.handles.push_back({name, {}});
    return &r.handles.back();
}

RegistryAction* add_action(Registry& r, const std::string& handle, const std::string& action,
                           const std::string& callback) {
    RegistryHandle* h = find_handle(r, handle);
    // Only the action name has to be unique within the handle. Two actions may share a callback,
    // but find_action_by_callback then returns just the first one added.
    if (!h || !fits(action, kActionName) || !fits(callback, kActionName) || find_action(h, action)) return nullptr;
    RegistryAction a;
    a.name = action;
    a.callback = callback;
    h->actions.push_back(a);
    return &h->actions.back();
}

RegistryMethod* add_method(Registry& r, const std::string& name) {
    if (!fits(name, kMethodName) || find_method(r, name)) return nullptr;
    r.methods.push_back({name, {}});
    return &r.methods.back();
}

int set_routines(Registry& r, const std::string& method, const std::vector<RegistryRoutine>& routines) {
    RegistryMethod* m = find_method(r, method);
    if (!m) return -1;
    // Replaces the whole list rather than adding to it. Copies that bind made earlier keep their
    // old routines.
    m->routines = routines;
    return 0;
}

RegistryAction* bind(Registry& r, const std::string& handle, const std::string& action, const std::string& method) {
    if (handle.empty() || action.empty() || method.empty()) return nullptr;
    RegistryAction* a = find_action(find_handle(r, handle), action);
    RegistryMethod* m = find_method(r, method);
    if (!a || !m) return nullptr;
    printf("adding to name %s...\n", a->name.c_str());
    // Counted before the duplicate test, so this is the number of attempts: binding MOVE twice to
    // PUSH gives bind_count 2, one bound copy, and nullptr from the second call.
    a->bind_count++;
    for (const RegistryMethod& b : a->bound)
        if (b.name == method) return nullptr;
    a->bound.push_back(*m);
    return a;
}

void print_something(Widget, const char* description) {
    printf("in callback print_something = %s\n", description);
}

void change_position(Widget w, const char* description) {
    // A null widget is allowed; only the message is printed then.
    if (w) XtVaSetValues(w, XmNx, 100, XmNy, 100, nullptr);
    printf("in callback change_position = %s\n", description);
}

void registry_set_up(Registry& r) {
    add_handle(r, "DEFAULT");
    add_action(r, "DEFAULT", "PUSH", "activateCallback");
    add_action(r, "DEFAULT", "RELEASE", "disarmCallback");
    add_action(r, "DEFAULT", "ACTIVATE", "armCallback");
    for (const char* m : {"MOVE", "RESIZE", "COLOR", "BORDER"}) add_method(r, m);
    const RegistryRoutine print = {"print_something", print_something};
    const RegistryRoutine move = {"change_position", change_position};
    set_routines(r, "MOVE", {print, move, print, print});
    set_routines(r, "RESIZE", {print, print});
    set_routines(r, "COLOR", {print, print, print});
    bind(r, "DEFAULT", "PUSH", "MOVE");
    // Bind order is run order: armCallback finds ACTIVATE, which runs RESIZE's two routines and
    // then MOVE's four.
    bind(r, "DEFAULT", "ACTIVATE", "RESIZE");
    bind(r, "DEFAULT", "ACTIVATE", "MOVE");
    bind(r, "DEFAULT", "RELEASE", "COLOR");
    bind(r, "DEFAULT", "RELEASE", "RESIZE");
}

int registry_run(Registry& r, Widget w, const std::string& callback) {
    printf("callback activated, client data = %s\n", callback.c_str());
    printf("in process sequence = %s\n", callback.c_str());
    RegistryHandle* h = find_handle(r, "DEFAULT");
    RegistryAction* a = find_action_by_callback(h, callback);
    // Also covers a missing DEFAULT handle: the search turns a null handle into a null action, so
    // h can be used after this test.
    if (!a) {
        fflush(stdout);
        return -1;
    }
    printf("handle = %s, action = %s\n", h->name.c_str(), a->name.c_str());
    if (a->bound.empty()) {
        fflush(stdout);
        if (r.message) r.message("No items in method list.");
        return 0;
    }
    // The loop holds references into a->bound while routines run, so a routine must not bind to
    // the same action.
    for (const RegistryMethod& m : a->bound) {
        for (size_t i = 0; i < m.routines.size(); ++i) {
            char d[kMaxDescription + 1];
            // A method's first routine gets the line naming the action and method; later ones get
            // an indented line with their index. snprintf cuts either to 255 characters plus the
            // terminator.
            if (i == 0)
                snprintf(d, sizeof d, "[action = %s] [%s] [method = %s] [function [%d] = %s]", a->name.c_str(),
                         a->callback.c_str(), m.name.c_str(), 0, m.routines[i].name.c_str());
            else
                snprintf(d, sizeof d, "                            [function [%d] = %s]", int(i),
                         m.routines[i].name.c_str());
            if (m.routines[i].fn) m.routines[i].fn(w, d);
        }
    }
    fflush(stdout);
    return 0;
}

std::vector<std::string> dump_actions(const Registry& r) {
    std::vector<std::string> items;
    auto item = [&](const std::string& s) {
        // Past 500 items both the list and the printing stop, whereas dump_methods goes on
        // printing after its list is full.
        if (items.size() >= kMaxActionItems) return;
        items.push_back(bounded(s));
        printf("%s\n", items.back().c_str());
    };
    for (const RegistryHandle& h : r.handles) {
        item("WIDGET = " + h.name);
        for (const RegistryAction& a : h.actions) {
            item("    ACTION = " + a.name);
            for (const RegistryMethod& m : a.bound) {
                item("        METHOD = " + m.name);
                for (const RegistryRoutine& f : m.routines) item("            FUNCTION = " + f.name);
            }
        }
    }
    fflush(stdout);
    return items;
}

std::vector<std::string> dump_methods(const Registry& r) {
    std::vector<std::string> items;
    auto item = [&](const std::string& s) {
        if (items.size() < kMaxMethodItems) items.push_back(bounded(s));
    };
    for (const RegistryMethod& m : r.methods) printf("method = %s\n", m.name.c_str());
    for (const RegistryMethod& m : r.methods) {
        item("METHOD = " + m.name);
        printf("METHOD = %s\n", m.name.c_str());
        for (const RegistryRoutine& f : m.routines) {
            printf("method function= %s\n", f.name.c_str());
            item("    FUNCTION = " + f.name);
            printf("FUNCTION = %s\n", f.name.c_str());
        }
    }
    fflush(stdout);
    return items;
}

void registry_callback(Widget w, XtPointer client_data, XtPointer) {
    // client_data must be a non-null, terminated string, since a std::string is built from it. The
    // result is dropped because an Xt callback returns nothing.
    registry_run(registry, w, static_cast<const char*>(client_data));
}

}  // namespace tv

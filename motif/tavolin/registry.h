// The action registry: handles, their actions (each tied to a callback
// resource), methods bound to actions, and the test routines the methods
// run when the callback fires.
#pragma once

#include <Xm/Xm.h>

#include <functional>
#include <string>
#include <vector>

namespace tv {

using RoutineFn = void (*)(Widget w, const char* description);

struct RegistryRoutine {
    std::string name;
    RoutineFn fn = nullptr;
};

struct RegistryMethod {
    std::string name;
    std::vector<RegistryRoutine> routines;
};

struct RegistryAction {
    std::string name, callback;
    int bind_count = 0;
    std::vector<RegistryMethod> bound;  // private copies
};

struct RegistryHandle {
    std::string name;
    std::vector<RegistryAction> actions;
};

struct Registry {
    std::vector<RegistryHandle> handles;
    std::vector<RegistryMethod> methods;
    // Where "No items in method list." goes.
    std::function<void(const char*)> message;
};
extern Registry registry;

constexpr size_t kMaxDescription = 255;
constexpr size_t kMaxActionItems = 500, kMaxMethodItems = 5000;

RegistryHandle* add_handle(Registry& r, const std::string& name);
RegistryAction* add_action(Registry& r, const std::string& handle, const std::string& action,
                           const std::string& callback);
RegistryMethod* add_method(Registry& r, const std::string& name);
// -1 when the method does not exist.
int set_routines(Registry& r, const std::string& method, const std::vector<RegistryRoutine>& routines);
RegistryAction* bind(Registry& r, const std::string& handle, const std::string& action, const std::string& method);

RegistryHandle* find_handle(Registry& r, const std::string& name);
RegistryAction* find_action(RegistryHandle* h, const std::string& name);
RegistryAction* find_action_by_callback(RegistryHandle* h, const std::string& callback);
RegistryMethod* find_method(Registry& r, const std::string& name);

// The default handle, actions, methods and bindings.
void registry_set_up(Registry& r);
// The registry callback's body; -1 when no action answers the callback.
int registry_run(Registry& r, Widget w, const std::string& callback);

// The dialogs' items (also printed on the standard output).
std::vector<std::string> dump_actions(const Registry& r);
std::vector<std::string> dump_methods(const Registry& r);

// The routines.
void print_something(Widget w, const char* description);
void change_position(Widget w, const char* description);

// client_data: the callback resource's name.
void registry_callback(Widget w, XtPointer client_data, XtPointer call_data);

}  // namespace tv

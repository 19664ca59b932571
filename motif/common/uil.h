// Two small facts of this Motif's UIL run time.
#pragma once

#include <Mrm/MrmPublic.h>
#include <Xm/Xm.h>

namespace mc {

// An integer callback tag from a UID file arrives as a pointer to the int
// (tag 0 is a non-null pointer to 0), not as the int itself.
inline int uil_int_tag(XtPointer tag) { return tag ? *static_cast<int*>(tag) : 0; }

// MrmRegisterClass wants the creation routine as Widget (*)() (or (...),
// by the header's configuration); the real ones take (parent, name, args,
// count). The one cast lives here.
using CreateFn = Widget (*)(Widget, String, ArgList, Cardinal);
template <typename F>
struct MrmCreatorOf;
template <typename R, typename A, typename B, typename C, typename D, typename E>
struct MrmCreatorOf<R (*)(A, B, C, D, E)> {
    using type = D;
};
using MrmCreator = MrmCreatorOf<decltype(&MrmRegisterClass)>::type;

inline Cardinal register_class(const char* class_name, const char* create_name, CreateFn fn,
                               WidgetClass cls) {
    return MrmRegisterClass(MrmwcUnknown, const_cast<char*>(class_name),
                            const_cast<char*>(create_name), reinterpret_cast<MrmCreator>(reinterpret_cast<void (*)()>(fn)),
                            cls);
}

}  // namespace mc

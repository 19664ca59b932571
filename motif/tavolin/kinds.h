// The widget kinds the user can pick, and the creation switch behind them.
#pragma once

#include <Xm/Xm.h>

#include <cstdint>

namespace tv {

struct WidgetKind {
    const char* label;          // shown in the kind list; "END" ends the table
    int32_t kind;               // case of the creation switch
    const char* create_name;    // the convenience routine, for generated C
    const char* uil_class;      // for generated UIL; "NULL": the widget's class
};
extern const WidgetKind kWidgetKinds[];  // 28 rows and "END"
constexpr int kWidgetKindCount = 28;

// The row whose label is exactly `label`, or -1.
int find_kind(const char* label);

using CreateFn = Widget (*)(Widget, String, ArgList, Cardinal);
struct CreateCase {
    CreateFn create;
    const char* instance;
};
constexpr int kCreateCases = 47;
extern const CreateCase kCreateSwitch[kCreateCases];

// Calls the creation switch's routine for `kind` under `parent`; null for a
// kind outside the switch.
Widget create_kind(int32_t kind, Widget parent, ArgList args, Cardinal n);

}  // namespace tv

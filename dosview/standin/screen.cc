// Until the screen part is linked: a plain window of the DOS text size, and
// readers that only consume the record and release a waiting VM86 process.
#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>

#include "parts.h"
#include "rondel.h"
#include "valo.h"

static void standin_initialize(Widget, Widget w, ArgList, Cardinal*) {
    // A size that is already set is kept. X refuses a window of zero width or height, so a zero
    // gets a default here.
    if (!w->core.width) w->core.width = 484;
    if (!w->core.height) w->core.height = 329;
}

static CoreClassRec standin_class;
WidgetClass dosWidgetClass = [] {
    // Core's class fields are copied first and then changed where this class differs. It adds no
    // instance fields, so a plain WidgetRec is its size.
    standin_class.core_class = coreClassRec.core_class;
    standin_class.core_class.superclass = reinterpret_cast<WidgetClass>(&coreClassRec);
    standin_class.core_class.class_name = const_cast<char*>("DOS");
    standin_class.core_class.widget_size = sizeof(WidgetRec);
    // The copied record may carry Core's mark of being initialized already; clearing it makes Xt
    // initialize this class and resolve the XtInherit values below.
    standin_class.core_class.class_inited = False;
    standin_class.core_class.initialize = standin_initialize;
    standin_class.core_class.realize = XtInheritRealize;
    standin_class.core_class.resize = XtInheritResize;
    standin_class.core_class.expose = XtInheritExpose;
    standin_class.core_class.set_values = nullptr;
    standin_class.core_class.resources = nullptr;
    standin_class.core_class.num_resources = 0;
    standin_class.core_class.class_initialize = nullptr;
    standin_class.core_class.class_part_initialize = nullptr;
    standin_class.core_class.destroy = nullptr;
    standin_class.core_class.actions = nullptr;
    standin_class.core_class.num_actions = 0;
    standin_class.core_class.tm_table = nullptr;
    standin_class.core_class.version = XtVersion;
    return reinterpret_cast<WidgetClass>(&standin_class);
}();

void init_screen() {}

static int consume(size_t size) {
    unsigned char rec[896];
    // size may be at most the 896 bytes of rec. A short or failed read ends here, so unread bytes
    // are not taken for flags and force_update stays as it was.
    if (rdl_read(vscreen_fd, rec, size) != static_cast<ssize_t>(size)) return 0;
    // The first four bytes are joined lowest first: a rec[2] of 0x10 gives 0x100000, the bit
    // tested for the release.
    unsigned flags = rec[0] | rec[1] << 8 | rec[2] << 16 | static_cast<unsigned>(rec[3]) << 24;
    if (flags & 0x100000) rdl_ioctl_int(vscreen_fd, VM86RELEASE, 0);
    force_update = 0;
    return 0;
}

int vmono_update(unsigned char*) { return consume(52); }
int vcga_update(unsigned char*) { return consume(52); }
int vherc_update(unsigned char*) { return consume(52); }
int vega_update(unsigned char*) { return consume(120); }
int vvga_update(unsigned char*) { return consume(896); }
void loop_cursor_show() {}
void loop_cursor_hide() {}
void GX_init(unsigned char*) {}

// clock: an analog or digital desk clock with seconds, the date in the
// frame's label, an icon that keeps ticking and a properties window.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "faces.h"
#include "props.h"

namespace {

// Must run before xv_init, which takes argc by address and may alter the argument list. Just the
// option's name matters here; canvas_size later works from the size the canvas already has.
bool size_option_given(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "-Ws") || !std::strcmp(argv[i], "-size") || !std::strcmp(argv[i], "-geometry"))
            return true;
    return false;
}

// A file that cannot be opened gives the default Settings; otherwise the whole text goes to
// parse_clockrc at once.
Settings read_clockrc() {
    std::ifstream in(clockrc_path());
    if (!in) return Settings{};
    std::ostringstream text;
    text << in.rdbuf();
    return parse_clockrc(text.str());
}

void make_windows(ClockContext* ctx, int key) {
    ctx->frame = xv_frame_create(FRAME_BASE, nullptr);
    frame_set_label(ctx->frame, "");
    frame_set_icon(ctx->frame, ctx->icon);
    frame_set_props_proc(ctx->frame, [ctx](Frame) { open_properties(ctx); });
    xv_set_help_data(ctx->frame, "clock:ClockFrame");
    // Opening and closing move the drawing between canvas and icon, and each handler ends with a
    // full drawing of the one now shown.
    notify_interpose_event_func(ctx->frame, [ctx](Xv_object, const XvEvent& ev) {
        if (ev.kind == XV_EV_OPEN) frame_opened(ctx);
        if (ev.kind == XV_EV_CLOSE) frame_closed_to_icon(ctx);
    });
    xv_set_key_data(ctx->frame, key, ctx);

    ctx->menu = xv_menu_create("Clock");
    Menu_item props = xv_menu_add_item(ctx->menu, "Properties", [ctx](Menu_item) { open_properties(ctx); });
    xv_set_help_data(props, "clock:Properties");
    xv_set_key_data(ctx->menu, key, ctx);

    ctx->canvas = xv_canvas_create(ctx->frame);
    xv_set_help_data(ctx->canvas, "clock:DisplayCanvas");
    xv_set_key_data(ctx->canvas, key, ctx);
    canvas_set_resize_proc(ctx->canvas, [ctx](Canvas, int, int) { layout_faces(ctx); });
    ctx->paint = canvas_paint_window(ctx->canvas);
    window_set_menu(ctx->paint, ctx->menu);
    // A repaint draws the face, while a resize rebuilds the images and leaves the window cleared.
    notify_interpose_event_func(ctx->paint, [ctx](Xv_object, const XvEvent& ev) {
        if (ev.kind == XV_EV_REPAINT) full_redraw(ctx);
        if (ev.kind == XV_EV_RESIZE) layout_faces(ctx);
        if (ev.kind == XV_EV_MENU) menu_show(ctx->menu, ctx->paint, ev.x, ev.y);
    });
}

}  // namespace

int main(int argc, char** argv) {
    // Lives for the whole run: the toolkit's callbacks hold it.
    static ClockContext* ctx = new ClockContext;
    int key = xv_unique_key();
    bool size_given = size_option_given(argc, argv);

    xv_init(&argc, argv);
    // Both copies start equal, so applied describes what is in force before the properties window
    // is first used.
    ctx->settings.now = ctx->settings.applied = read_clockrc();
    ctx->screen = xv_nth_screen(nullptr, 0);

    make_pattern(ctx);
    sincos_table();
    ctx->font = xv_font_find_family("lucida", 10);
    if (!ctx->font) ctx->font = xv_font_find_name("fixed");
    // If neither font opens, the program ends here, before the icon and windows exist.
    if (!ctx->font) {
        std::fputs("Cannot open font\n", stderr);
        return 0;
    }
    // The icon must exist before make_windows, which hands it to the frame.
    make_icon(ctx);
    xv_set_key_data(ctx->icon, key, ctx);

    make_windows(ctx, key);
    build_analog(ctx, xv_get_width(ctx->paint), xv_get_height(ctx->paint));

    bool digital = ctx->settings.now.face == 0;
    Size size = canvas_size(digital, size_given, {xv_get_width(ctx->canvas), xv_get_height(ctx->canvas)});
    xv_set_size(ctx->canvas, size.w, size.h);
    layout_faces(ctx);

    // Comes after layout_faces because, with seconds off, start_timer calls tick at once and that
    // draws from the images just built.
    start_timer(ctx, startup_timer(ctx->settings.now.seconds, clock_now().tm_sec));
    if (ctx->settings.now.date) update_date(ctx);

    window_fit(ctx->frame);
    xv_set_show(ctx->frame, true);
    xv_main_loop(ctx->frame);
    return 0;
}

/*
 * Runs the properties window, keeps the settings file and starts the timer. The panel's items show
 * a copy of the settings; apply reads them into settings.now, writes the file and compares with
 * settings.applied to find what must be redrawn or timed anew. settings.applied is taken from
 * settings.now when the window opens and again after Apply, and it is what Reset shows. The window
 * is made on the first opening and afterwards hidden and shown again.
 */
#include "props.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

// The path is worked out once and kept, from the home directory in the user database and not from
// the HOME variable. If that lookup fails, the program exits with status 1.
std::string clockrc_path() {
    static std::string path;
    if (path.empty()) {
        struct passwd* pw = getpwuid(getuid());
        if (!pw || !pw->pw_dir) {
            std::fputs("clock: can't find home directory\n", stderr);
            std::exit(1);
        }
        path = std::string(pw->pw_dir) + "/.clockrc";
    }
    return path;
}

void write_clockrc(const Settings& s) {
    // One that cannot be written is silently left alone.
    if (FILE* f = std::fopen(clockrc_path().c_str(), "w")) {
        std::fputs(format_clockrc(s).c_str(), f);
        std::fclose(f);
    }
}

void start_timer(ClockContext* ctx, const TimerStart& t) {
    // With seconds off the clock is brought up to date now, as the first timed tick may be up to
    // 60 seconds away.
    if (t.tick_now) tick(ctx);
    notify_set_itimer_func(ctx->frame, [ctx] { tick(ctx); }, t.first, t.interval);
}

namespace {

void show_choices(ClockSettings& s, const Settings& v) {
    panel_set_value(s.face_choice, v.face);
    panel_set_value(s.seconds_toggle, v.seconds);
    panel_set_value(s.date_toggle, v.date);
}

void apply(ClockContext* ctx) {
    ClockSettings& s = ctx->settings;
    Settings& now = s.now;
    now.face = panel_get_value(s.face_choice);
    now.seconds = panel_get_value(s.seconds_toggle) & 1;
    now.date = panel_get_value(s.date_toggle) & 1;
    write_clockrc(now);
    if (now.date != s.applied.date) {
        // update_date skips a text equal to ctx->label, so the stored one is emptied; without
        // this, turning the date off and on within a day would leave the label blank.
        ctx->label.clear();
        if (now.date)
            update_date(ctx);
        else
            frame_set_label(ctx->frame, "");
    }
    bool face_changed = now.face != s.applied.face, secs_changed = now.seconds != s.applied.seconds;
    // With neither changed, the face is repainted and the properties window stays open.
    if (!face_changed && !secs_changed) {
        full_redraw(ctx);
        s.applied = now;
        return;
    }
    // Redrawn, not only cleared: a face turned on with seconds would
    // otherwise stay blank until its minute changes.
    if (face_changed) full_redraw(ctx);
    if (secs_changed) {
        if (!now.seconds) {
            if (now.face == 0) clear_seconds_column(ctx);
            // Realigns the timer with the minute: at second 45 it first fires after 15 seconds,
            // then every 60.
            notify_set_itimer_func(ctx->frame, [ctx] { tick(ctx); }, minute_timer(clock_now().tm_sec).first, 60);
            if (now.face == 1 && frame_closed(ctx->frame))
                icon_draw(ctx);
            else
                full_redraw(ctx);
            forget_second_hand(ctx);
        } else {
            notify_set_itimer_func(ctx->frame, [ctx] { tick(ctx); }, 1, 1);
        }
    }
    s.applied = now;
    xv_set_show(s.frame, false);
}

void defaults(ClockContext* ctx) {
    ClockSettings& s = ctx->settings;
    s.now = Settings{};
    show_choices(s, s.now);
    write_clockrc(s.now);
    full_redraw(ctx);
    xv_set_show(s.frame, false);
}

void create_properties(ClockContext* ctx, int key) {
    ClockSettings& s = ctx->settings;
    s.frame = xv_frame_create(FRAME_CMD, nullptr, 0, 0);
    frame_set_label(s.frame, "Clock Properties");
    // The toolkit's -geometry reaches every shell of the application.
    xv_set_xy(s.frame, 0, 0);
    xv_set_help_data(s.frame, "clock:PropertyFrame");
    // A window-manager close hides the window, which is made only once.
    notify_interpose_destroy_func(s.frame, [](Xv_object f, Destroy_status st) {
        // Returning false to the checking call refuses the destruction; other stages are let
        // through.
        if (st != DESTROY_CHECKING) return true;
        xv_set_show(f, false);
        return false;
    });
    s.panel = xv_panel_create(s.frame, ctx->font);
    xv_set_xy(s.panel, 0, 0);
    int row = panel_row_height(s.panel);
    xv_set_size(s.panel, 350, 4 * row);
    xv_set_help_data(s.panel, "clock:PropertyPanel");
    auto item = [&](Panel_item it, int x, int y, const char* help) {
        xv_set_xy(it, x, y);
        xv_set_key_data(it, key, ctx);
        if (help) xv_set_help_data(it, help);
        return it;
    };
    // Label widths are measured so that both labels end at x = 128: a width of 70 starts at 58.
    int face_w = xv_string_width(ctx->font, "Clock Face:");
    int opts_w = xv_string_width(ctx->font, "Display Options:");
    s.face_label = item(xv_panel_message_create(s.panel, "Clock Face:"), 128 - face_w, row, "clock:FaceStyle");
    s.face_choice = item(xv_panel_choice_create(s.panel, {"digital", "analog"}, true), 128 + 15, row,
                         "clock:FaceStyle");
    s.options_label = item(xv_panel_message_create(s.panel, "Display Options:"), 128 - opts_w, 2 * row,
                           "clock:DisplayStyle");
    s.seconds_toggle = item(xv_panel_choice_create(s.panel, {"Seconds"}, false), 128 + 22, 2 * row,
                            "clock:DisplayStyle");
    s.date_toggle = item(xv_panel_choice_create(s.panel, {"Date"}, false), 128 + 22 + 80, 2 * row,
                         "clock:DisplayStyle");
    int ax = 128 - opts_w + 30;
    s.apply = item(xv_panel_button_create(s.panel, "Apply", [ctx](Panel_item) { apply(ctx); }), ax, 3 * row,
                   "clock:ApplyButton");
    // Reset changes the panel alone; the settings in use stay as they are until Apply.
    s.reset = item(xv_panel_button_create(s.panel, "Reset",
                                          [ctx](Panel_item) { show_choices(ctx->settings, ctx->settings.applied); }),
                   ax + 60, 3 * row, "clock:ResetButton");
    s.defaults = item(xv_panel_button_create(s.panel, "Defaults", [ctx](Panel_item) { defaults(ctx); }), ax + 120,
                      3 * row, "clock:DefaultButton");
    xv_set_key_data(s.frame, key, ctx);
    xv_set_key_data(s.panel, key, ctx);
    window_fit(s.panel);
    window_fit(s.frame);
}

}  // namespace

void open_properties(ClockContext* ctx) {
    static const int key = xv_unique_key();
    ClockSettings& s = ctx->settings;
    if (!s.frame) create_properties(ctx, key);
    // Must be set before a button can be pressed, since apply compares against this copy to detect
    // changes.
    s.applied = s.now;
    show_choices(s, s.now);
    frame_set_pinned(s.frame, true);
    xv_set_show(s.frame, true);
    full_redraw(ctx);
}

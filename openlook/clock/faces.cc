/*
 * Draws the clock as analog hands, digits or an icon, and moves it on at each timer tick. Images
 * of the dots and digits are built ahead for the window size by layout_faces, and the drawing
 * functions then copy them to the window. tick compares the time with canvas_hm or icon_hm to
 * choose between a full drawing and a change of the seconds alone. The second hand is XORed onto
 * the surface, so its line is kept in layout.second, and a full analog drawing resets x0 to -1.
 */
#include "faces.h"

#include <algorithm>
#include <cstdio>

namespace {

std::vector<XPoint> xpoints(const std::array<Pt, 3>& tri) {
    std::vector<XPoint> out;
    for (Pt p : tri) out.push_back({static_cast<short>(p.x), static_cast<short>(p.y)});
    return out;
}

// Frees the old image before making its successor, so repeated resizes do not pile up server
// images. Sizes are raised to at least 1, since a small window can give a width or height of 0,
// and the new image starts cleared.
void replace(Server_image* img, ClockContext* ctx, int w, int h) {
    if (*img) xv_image_destroy(*img);
    *img = xv_image_create(ctx->screen, std::max(w, 1), std::max(h, 1), 1);
    xv_rop(*img, 0, 0, std::max(w, 1), std::max(h, 1), PIX_CLR, nullptr, 0, 0);
}

void draw_hands(ClockContext* ctx, Server_image img, int c, const std::tm& t) {
    Hands h = hands_for(c, t.tm_hour, t.tm_min);
    for (const auto& tri : {h.hour, h.minute}) {
        pw_polygon_2(img, 0, 0, xpoints(tri), PIX_SRC, ctx->pattern, 0, 0);
        for (int i = 0; i < 3; ++i) {
            Pt a = tri[i], b = tri[(i + 1) % 3];
            xv_vector(img, a.x, a.y, b.x, b.y, PIX_SET, 1);
        }
    }
}

void draw_disc(Server_image img, int r) {
    for (const Line& l : disc_lines(r)) xv_vector(img, l.x0, l.y0, l.x1, l.y1, PIX_SRC, 1);
}

void draw_dots(Server_image face, Server_image dot, int R, int dot_w, int dot_h) {
    int b = dot_size(R);
    for (Pt p : dot_positions(R))
        xv_rop(face, p.x, p.y, std::min(b + 1, dot_w), std::min(b + 1, dot_h), PIX_OR, dot, 0, 0);
}

int hm(const std::tm& t) { return t.tm_hour * 60 + t.tm_min; }

// The second hand on the icon when the frame is closed, else on the canvas.
void second_hand_draw(ClockContext* ctx, const std::tm& t) {
    FaceLayout& f = ctx->layout;
    bool closed = frame_closed(ctx->frame);
    Xv_object dst = closed ? ctx->icon : ctx->paint;
    int w = closed ? 64 : xv_get_width(ctx->paint), h = closed ? 64 : xv_get_height(ctx->paint);
    int b = closed ? 64 : xv_get_width(f.hands);
    f.second = second_hand(b, w, h, closed ? 0 : f.ox, closed ? 0 : f.oy, t.tm_sec);
    xv_vector(dst, f.second.x0, f.second.y0, f.second.x1, f.second.y1, PIX_XOR, 1);
}

void second_hand_erase(ClockContext* ctx) {
    Line& l = ctx->layout.second;
    // Drawing the same line again with XOR restores the pixels beneath it. The line must still be
    // on the surface that frame_closed selects now, and x0 of -1 makes a second call do nothing.
    if (l.x0 < 0) return;
    Xv_object dst = frame_closed(ctx->frame) ? ctx->icon : ctx->paint;
    xv_vector(dst, l.x0, l.y0, l.x1, l.y1, PIX_XOR, 1);
    l.x0 = -1;
}

void full_analog(ClockContext* ctx, const std::tm& t) {
    FaceLayout& f = ctx->layout;
    int w = xv_get_width(f.hands), h = xv_get_height(f.hands);
    xv_rop(f.hands, 0, 0, w, h, PIX_CLR, nullptr, 0, 0);
    draw_hands(ctx, f.hands, w, t);
    xv_rop(f.hands, 0, 0, w, h, PIX_OR, f.face, 0, 0);
    f.ox = (xv_get_width(ctx->paint) - w) / 2;
    f.oy = (xv_get_height(ctx->paint) - h) / 2;
    xv_rop(ctx->paint, f.ox, f.oy, w, h, PIX_SRC, f.hands, 0, 0);
    // On the open canvas the copy above has painted over the old hand, so an XOR erase now would
    // leave a stray line.
    f.second.x0 = -1;
    if (ctx->settings.now.seconds) second_hand_draw(ctx, t);
}

void seconds_text(ClockContext* ctx, const std::tm& t) {
    const DigitLayout& dl = ctx->layout.digits;
    int h = xv_string_height(ctx->font, "f");
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", t.tm_sec);
    xv_text(ctx->paint, dl.geo.x[5], dl.top + h, PIX_SRC, ctx->font, buf);
    // Hour 12 counts as pm and hour 0 as am.
    xv_text(ctx->paint, dl.geo.x[5], dl.top + 2 * h + 3, PIX_SRC, ctx->font, t.tm_hour > 11 ? "pm" : "am");
}

void full_digital(ClockContext* ctx, const std::tm& t) {
    DigitLayout& dl = ctx->layout.digits;
    dl.top = (xv_get_height(ctx->paint) - dl.geo.e) / 2;
    std::array<int, 5> cells = time_cells(t.tm_hour, t.tm_min);
    for (int i = 0; i < 5; ++i)
        xv_rop(ctx->paint, dl.geo.x[i], dl.top, dl.geo.d, dl.geo.e, PIX_SRC, dl.digit[cells[i]], 0, 0);
    if (ctx->settings.now.seconds) seconds_text(ctx, t);
}

void draw_face(ClockContext* ctx, const std::tm& t) {
    ctx->canvas_hm = hm(t);
    if (ctx->settings.now.face == 1)
        full_analog(ctx, t);
    else
        full_digital(ctx, t);
}

void clear_paint(ClockContext* ctx) {
    xv_rop(ctx->paint, 0, 0, xv_get_width(ctx->paint), xv_get_height(ctx->paint), PIX_CLR, nullptr, 0, 0);
}

void icon_draw_at(ClockContext* ctx, const std::tm& t) {
    ctx->icon_hm = hm(t);
    // Hands reach at most 25 pixels from the centre at 32, so clearing 3 to 60 removes them; the
    // dots outside that square are the same each time.
    xv_rop(ctx->icon_hands, 3, 3, 58, 58, PIX_CLR, nullptr, 0, 0);
    draw_hands(ctx, ctx->icon_hands, 64, t);
    xv_rop(ctx->icon_hands, 0, 0, 64, 64, PIX_OR, ctx->icon_face, 0, 0);
    xv_rop(ctx->icon, 0, 0, 64, 64, PIX_SRC, ctx->icon_hands, 0, 0);
    ctx->layout.second.x0 = -1;
    if (ctx->settings.now.seconds) second_hand_draw(ctx, t);
}

}  // namespace

std::tm clock_now() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

void make_pattern(ClockContext* ctx) {
    unsigned char bits[32];
    // Two equal bytes fill a row, and odd rows are shifted by one bit from even ones, giving a
    // checkerboard.
    for (int row = 0; row < 16; ++row) bits[2 * row] = bits[2 * row + 1] = row % 2 ? 0x55 : 0xAA;
    ctx->pattern = xv_image_create(ctx->screen, 16, 16, 1, bits);
}

void make_icon(ClockContext* ctx) {
    replace(&ctx->icon_picture, ctx, 64, 64);
    replace(&ctx->icon_face, ctx, 64, 64);
    replace(&ctx->icon_hands, ctx, 64, 64);
    replace(&ctx->icon_dot, ctx, 5, 5);
    ctx->icon = xv_icon_create(ctx->screen);
    icon_set_image(ctx->icon, ctx->icon_picture);
    draw_disc(ctx->icon_dot, dot_size(64) / 8);
    draw_dots(ctx->icon_face, ctx->icon_dot, 32, 5, 5);
    notify_interpose_event_func(ctx->icon, [ctx](Xv_object, const XvEvent& ev) {
        if (ev.kind == XV_EV_REPAINT) icon_draw(ctx);
    });
}

// The dots go into a separate face image because full_analog clears the hands image and ORs the
// dots back. The limits max(a / 12, 1) match the size replace gives the dot image.
void build_analog(ClockContext* ctx, int a, int b) {
    FaceLayout& f = ctx->layout;
    replace(&f.hands, ctx, a, b);
    draw_hands(ctx, f.hands, std::min(a, b), clock_now());
    replace(&f.face, ctx, a, b);
    replace(&f.dot, ctx, a / 12, b / 12);
    draw_disc(f.dot, dot_size(a) / 8);
    draw_dots(f.face, f.dot, a / 2, std::max(a / 12, 1), std::max(b / 12, 1));
}

// Rebuilds images and geometry for the present window size but draws no face; full_redraw does
// that. Image 11 gets no polygons and stays clear, so copying it wipes the hour tens cell.
void layout_faces(ClockContext* ctx) {
    int W = xv_get_width(ctx->paint), H = xv_get_height(ctx->paint), c = std::min(W, H);
    clear_paint(ctx);
    ctx->layout.second.x0 = -1;
    build_analog(ctx, c, c);
    DigitLayout& dl = ctx->layout.digits;
    dl.geo = digit_layout(W, H, ctx->settings.now.face == 0);
    dl.top = (H - dl.geo.e) / 2;
    for (int i = 0; i < 12; ++i) {
        replace(&dl.digit[i], ctx, dl.geo.d, dl.geo.e);
        for (const auto& poly : digit_shapes(i, dl.geo.scale)) {
            std::vector<XPoint> pts;
            for (Pt p : poly) pts.push_back({static_cast<short>(p.x), static_cast<short>(p.y)});
            pw_polygon_2(dl.digit[i], 0, 0, pts, PIX_SET, nullptr, 0, 0);
        }
    }
}

// Clears first because the faces cover just a centred part of the window.
void full_redraw(ClockContext* ctx) {
    clear_paint(ctx);
    draw_face(ctx, clock_now());
}

void icon_draw(ClockContext* ctx) { icon_draw_at(ctx, clock_now()); }

// Reads the clock once, so the minute test and the second drawn belong to the same moment. Canvas
// and icon keep separate minutes, since one goes stale while the other is shown; at 13:05 the
// value is 785.
void tick(ClockContext* ctx) {
    std::tm t = clock_now();
    if (frame_closed(ctx->frame)) {
        if (hm(t) != ctx->icon_hm) {
            icon_draw_at(ctx, t);
        } else if (ctx->settings.now.seconds) {
            second_hand_erase(ctx);
            second_hand_draw(ctx, t);
        }
    } else if (hm(t) != ctx->canvas_hm) {
        draw_face(ctx, t);
    } else if (ctx->settings.now.seconds) {
        if (ctx->settings.now.face == 1) {
            second_hand_erase(ctx);
            second_hand_draw(ctx, t);
        } else {
            seconds_text(ctx, t);
        }
    }
    if (ctx->settings.now.date) update_date(ctx);
}

void frame_opened(ClockContext* ctx) {
    ctx->layout.ox = ctx->layout.oy = 0;
    int c = std::min(xv_get_width(ctx->paint), xv_get_height(ctx->paint));
    build_analog(ctx, c, c);
    full_redraw(ctx);
}

void frame_closed_to_icon(ClockContext* ctx) {
    ctx->layout.ox = ctx->layout.oy = 0;
    clear_paint(ctx);
    icon_draw(ctx);
}

void clear_seconds_column(ClockContext* ctx) {
    const DigitLayout& dl = ctx->layout.digits;
    int h = xv_get_height(ctx->paint) - dl.top;
    if (h > 0) xv_rop(ctx->paint, dl.geo.x[5], dl.top, dl.geo.d, h, PIX_CLR, nullptr, 0, 0);
}

// Touches no pixels: it makes the next second_hand_erase do nothing.
void forget_second_hand(ClockContext* ctx) { ctx->layout.second.x0 = -1; }

void update_date(ClockContext* ctx) {
    std::tm t = clock_now();
    std::string text = date_label(t.tm_mon, t.tm_mday);
    // tick calls this again and again while the date is shown, so an unchanged label is not set
    // anew.
    if (text == ctx->label) return;
    ctx->label = text;
    frame_set_label(ctx->frame, text);
}

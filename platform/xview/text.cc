/*
 * Builds the text subwindow on a Motif scrolled text widget and the notice on a Motif message
 * dialog. The text functions work on the inner text widget kept in the object and reach the
 * scrolled window around it as its parent. A notice runs a nested event loop inside the call: the
 * button callback stores the answer in a local state, and that ends the loop.
 */
#include <Xm/MessageB.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include "impl.h"

Textsw xv_textsw_create(Frame frame, int x, int y, int rows, int columns) {
    XvObject* t = xv_new(Kind::Textsw, frame);
    Arg args[] = {{const_cast<char*>(XmNrows), rows},
                  {const_cast<char*>(XmNcolumns), columns},
                  {const_cast<char*>(XmNeditable), False},
                  {const_cast<char*>(XmNeditMode), XmMULTI_LINE_EDIT},
                  {const_cast<char*>(XmNcursorPositionVisible), False},
                  {const_cast<char*>(XmNwordWrap), True},
                  {const_cast<char*>(XmNscrollHorizontal), False}};
    t->text = XmCreateScrolledText(frame->area, const_cast<char*>("textsw"), args, XtNumber(args));
    t->widget = t->text;
    XtManageChild(t->text);
    // XmCreateScrolledText returns the inner text widget; the scrolled window around it is what
    // sits in the frame's area, so the position goes to the parent.
    XtVaSetValues(XtParent(t->text), XtNx, x, XtNy, y, nullptr);
    return t;
}

void textsw_reset(Textsw t) { XmTextSetString(t->text, const_cast<char*>("")); }

void textsw_append(Textsw t, const std::string& text) {
    XmTextInsert(t->text, XmTextGetLastPosition(t->text), const_cast<char*>(text.c_str()));
    // Keeps the first line at the top however much has been appended.
    XmTextSetTopCharacter(t->text, 0);
}

std::string textsw_contents(Textsw t) {
    char* s = XmTextGetString(t->text);
    std::string r = s ? s : "";
    // XmTextGetString hands over an allocated copy that the caller must free; XtFree accepts null.
    XtFree(s);
    return r;
}

void textsw_show_scrollbar(Textsw t, bool shown) {
    Widget bar = nullptr;
    XtVaGetValues(XtParent(t->text), XmNverticalScrollBar, &bar, nullptr);
    if (!bar) return;
    if (shown)
        XtManageChild(bar);
    else
        XtUnmanageChild(bar);
}

namespace {

struct NoticeState {
    // Negative until a button is pressed, then that button's index.
    int answer = -1;
};

// `closure` is the NoticeState on notice_prompt's stack. OK gives 0, Cancel 1 and any other
// reason, here Help, 2, in step with the label indices used there.
void answered(Widget, XtPointer closure, XtPointer call) {
    auto* st = static_cast<NoticeState*>(closure);
    auto* cb = static_cast<XmAnyCallbackStruct*>(call);
    st->answer = cb->reason == XmCR_OK ? 0 : cb->reason == XmCR_CANCEL ? 1 : 2;
}

// Gives one of the dialog's buttons the label at index i, or hides it when the list is too short:
// with one label, Cancel and Help disappear. `res` must be the label resource of the button named
// by `which`.
void set_button(Widget dialog, unsigned char which, const char* res,
                const std::vector<std::string>& buttons, size_t i) {
    Widget b = XmMessageBoxGetChild(dialog, which);
    if (i >= buttons.size()) {
        XtUnmanageChild(b);
        return;
    }
    XmString s = XmStringCreateLocalized(const_cast<char*>(buttons[i].c_str()));
    XtVaSetValues(dialog, res, s, nullptr);
    XmStringFree(s);
}

}  // namespace

int notice_prompt(Xv_object owner, const std::string& message,
                  const std::vector<std::string>& buttons) {
    XvObject* f = frame_of(owner);
    // An owner that belongs to no frame gets its notice over the toplevel shell.
    Widget parent = f ? f->area : xv().toplevel;
    NoticeState st;
    XmString msg = XmStringCreateLocalized(const_cast<char*>(message.c_str()));
    Arg args[] = {{const_cast<char*>(XmNmessageString), reinterpret_cast<XtArgVal>(msg)},
                  {const_cast<char*>(XmNdialogStyle), XmDIALOG_FULL_APPLICATION_MODAL}};
    Widget d = XmCreateMessageDialog(parent, const_cast<char*>("notice"), args, XtNumber(args));
    XmStringFree(msg);
    set_button(d, XmDIALOG_OK_BUTTON, XmNokLabelString, buttons, 0);
    set_button(d, XmDIALOG_CANCEL_BUTTON, XmNcancelLabelString, buttons, 1);
    set_button(d, XmDIALOG_HELP_BUTTON, XmNhelpLabelString, buttons, 2);
    XtAddCallback(d, XmNokCallback, answered, &st);
    XtAddCallback(d, XmNcancelCallback, answered, &st);
    XtAddCallback(d, XmNhelpCallback, answered, &st);
    XtManageChild(d);
    // X events only: input and timers wait, so nothing re-enters the caller.
    while (st.answer < 0 && XtIsManaged(d)) XtAppProcessEvent(xv().app, XtIMXEvent);
    XtDestroyWidget(d);
    return st.answer < 0 ? 0 : st.answer;
}

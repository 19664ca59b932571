/*
 * Defines the shared state and shows text in its two message dialogs; each XmString is freed after
 * XtVaSetValues because the widget keeps its own copy.
 */
#include <Xm/MessageB.h>

#include "tavolin.h"
#include "xmtext.h"

namespace tv {

State g;

void show_message(const char* text) {
    XmString s = mc::xmstring_make(text);
    XtManageChild(g.error_dialog);
    XtVaSetValues(g.error_dialog, XmNmessageString, s, nullptr);
    XmStringFree(s);
}

void ask_question(const char* text) {
    XmString s = mc::xmstring_make(text);
    XtManageChild(g.question_dialog);
    XtVaSetValues(g.question_dialog, XmNmessageString, s, nullptr);
    XmStringFree(s);
}

}  // namespace tv

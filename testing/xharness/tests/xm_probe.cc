// A tiny Motif client for the kit's own tests: a text field, a list, a
// window-menu entry sending _MOTIF_WM_MESSAGES 42, and a delete protocol.
// It prints what reaches it, one line each, on the standard output.
#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/Protocols.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include <cstdio>

// Serves both protocols; the tag given at registration tells them apart, 42 for the menu message
// and -1 for the delete request. The flush is needed because output to a file is buffered and the
// tests read it while the program runs.
static void on_message(Widget, XtPointer tag, XtPointer) {
    printf("message %ld\n", reinterpret_cast<long>(tag));
    fflush(stdout);
}

int main(int argc, char** argv) {
    XtAppContext app;
    Arg a[8];
    int n = 0;
    // Adds a "Probe" entry with mnemonic P to mwm's window menu; choosing it sends message 42.
    XtSetArg(a[n], XmNmwmMenu, "Probe _P f.send_msg 42"); n++;
    // By default the shell would be destroyed on a delete request; this way the callback runs and
    // the program lives on.
    XtSetArg(a[n], XmNdeleteResponse, XmDO_NOTHING); n++;
    Widget top = XtAppInitialize(&app, "XmProbe", nullptr, 0, &argc, argv, nullptr, a, n);
    Widget form = XmCreateForm(top, const_cast<char*>("form"), nullptr, 0);
    n = 0;
    XtSetArg(a[n], XmNvalue, "probe text"); n++;
    XtSetArg(a[n], XmNeditMode, XmSINGLE_LINE_EDIT); n++;
    XtSetArg(a[n], XmNtopAttachment, XmATTACH_FORM); n++;
    Widget text = XmCreateText(form, const_cast<char*>("text"), a, n);
    XmString items[3] = {XmStringCreateLocalized(const_cast<char*>("alpha")),
                         XmStringCreateLocalized(const_cast<char*>("beta")),
                         XmStringCreateLocalized(const_cast<char*>("gamma"))};
    n = 0;
    XtSetArg(a[n], XmNitems, items); n++;
    XtSetArg(a[n], XmNitemCount, 3); n++;
    XtSetArg(a[n], XmNvisibleItemCount, 3); n++;
    // Keeps the list below the text field, which is how the tests tell the two windows apart.
    XtSetArg(a[n], XmNtopAttachment, XmATTACH_WIDGET); n++;
    XtSetArg(a[n], XmNtopWidget, text); n++;
    XtSetArg(a[n], XmNleftAttachment, XmATTACH_FORM); n++;
    XtSetArg(a[n], XmNrightAttachment, XmATTACH_FORM); n++;
    Widget list = XmCreateList(form, const_cast<char*>("list"), a, n);
    // The children are managed before the form, so that it is laid out with both in place.
    XtManageChild(text);
    XtManageChild(list);
    XtManageChild(form);

    Atom msgs = XInternAtom(XtDisplay(top), "_MOTIF_WM_MESSAGES", False);
    Atom del = XInternAtom(XtDisplay(top), "WM_DELETE_WINDOW", False);
    Atom number = 42;
    // mwm enables an f.send_msg entry only while its number is in the client's _MOTIF_WM_MESSAGES
    // property, so the number is registered as a protocol besides having a callback.
    XmAddProtocols(top, msgs, &number, 1);
    XmAddProtocolCallback(top, msgs, number, on_message, reinterpret_cast<XtPointer>(42L));
    XmAddWMProtocolCallback(top, del, on_message, reinterpret_cast<XtPointer>(-1L));
    XtRealizeWidget(top);
    XtAppMainLoop(app);
}

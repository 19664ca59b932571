// quillon: the phone-message form. Send composes the message, asks for
// confirmation and mails it through /bin/mail.
#include <Xm/CascadeB.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/MainW.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/SelectioB.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Table.h"
#include "children.h"
#include "exit_signals.h"
#include "message.h"
#include "xmtext.h"

// Everything runs from Xt callbacks sharing the global g: main fills its settings, builds the menu
// and the form, then enters the event loop. A Send goes from read_form through compose_message to
// a temporary file, then to confirm, which runs a nested event loop, and last to start_mailer,
// which hands the file over as standard input. The form is cleared only when the mailer has
// started, so a refusal or failure on the way leaves the typed text in place. The settings must be
// read and clamped before the form is built.
extern char** environ;

namespace {

constexpr int kMaxToggles = 10;

// Xt writes these fields by offset and size, so each type must agree with its entry in
// app_resources; Boolean is Xt's own type, not bool.
struct Settings {
    Boolean bcc;
    Boolean verify;
    int numtogs;
    int msgwidth;
};

#define OFF(f) XtOffsetOf(Settings, f)
// The two Boolean defaults are strings that Xt converts, while XtRImmediate takes the integer
// straight from the pointer value.
XtResource app_resources[] = {
    {(char*)"bcc", (char*)"Bcc", XtRBoolean, sizeof(Boolean), OFF(bcc), XtRString,
     (XtPointer) "False"},
    {(char*)"verify", (char*)"Verify", XtRBoolean, sizeof(Boolean), OFF(verify), XtRString,
     (XtPointer) "True"},
    {(char*)"numtogs", (char*)"Numtogs", XtRInt, sizeof(int), OFF(numtogs), XtRImmediate,
     (XtPointer)7},
    {(char*)"msgwidth", (char*)"Msgwidth", XtRInt, sizeof(int), OFF(msgwidth), XtRImmediate,
     (XtPointer)72},
};
#undef OFF

// These options take no argument: each puts the fixed value given here into the resource database,
// so -noverify overrides the default "True" of verify.
XrmOptionDescRec options[] = {
    {(char*)"-bcc", (char*)"*bcc", XrmoptionNoArg, (XPointer) "TRUE"},
    {(char*)"-nobcc", (char*)"*bcc", XrmoptionNoArg, (XPointer) "FALSE"},
    {(char*)"-verify", (char*)"*verify", XrmoptionNoArg, (XPointer) "TRUE"},
    {(char*)"-noverify", (char*)"*verify", XrmoptionNoArg, (XPointer) "FALSE"},
};

struct App {
    XtAppContext app;
    Widget top;
    Settings set;
    Widget to, who, of, phone, msg;
    std::vector<Widget> toggles;
    Widget help_button = nullptr, help_box = nullptr;
    Widget valid = nullptr, valid_text = nullptr;
    int answer = 0;  // of the confirmation: 0 none yet, 1 OK, 2 Cancel
};
App g;  // the toolkit's callbacks reach the program's state here

// Shows a dialog in the middle of the screen; one already managed is left where it is. On a screen
// 1280 wide, a dialog 400 wide gets x = 640 - 200 = 440.
void centre(Widget dialog) {
    if (XtIsManaged(dialog)) return;
    // Realizing comes first so that the width and height read below are those the geometry
    // managers settled on.
    XtRealizeWidget(dialog);
    Dimension w = 0, h = 0;
    XtVaGetValues(dialog, XmNwidth, &w, XmNheight, &h, nullptr);
    Screen* s = XtScreen(dialog);
    // The position is set on the parent, which is the dialog shell that holds the dialog.
    XtVaSetValues(XtParent(dialog), XmNx, WidthOfScreen(s) / 2 - w / 2, XmNy,
                  HeightOfScreen(s) / 2 - h / 2, nullptr);
    XtManageChild(dialog);
}

// The toolkit returns an allocated copy, which is freed once it has been copied into the string.
std::string field(Widget w) {
    char* s = XmTextFieldGetString(w);
    std::string out = s ? s : "";
    XtFree(s);
    return out;
}

void clear_form() {
    for (Widget w : {g.to, g.who, g.of, g.phone}) XmTextFieldSetString(w, (char*)"");
    XmTextSetString(g.msg, (char*)"");
    // The last False suppresses the value-changed callbacks.
    for (Widget t : g.toggles) XmToggleButtonSetState(t, False, False);
}

// OK and Cancel share this callback and differ only in the reason; anything but OK counts as
// Cancel.
void on_answer(Widget, XtPointer, XtPointer call) {
    int reason = static_cast<XmAnyCallbackStruct*>(call)->reason;
    g.answer = reason == XmCR_OK ? 1 : 2;
}

// A dialog closed by the window manager counts as Cancel.
void on_unmap(Widget, XtPointer, XtPointer) {
    // The dialog also unmaps after a button press, so an answer already given must not be
    // overwritten here.
    if (g.answer == 0) g.answer = 2;
}

// Returns true at once when verification is off. Otherwise it shows the message and dispatches
// events until a callback sets g.answer, so it returns to on_send like an ordinary call. The
// dialog is built on first use and kept for later ones.
bool confirm(const std::string& message) {
    if (!g.set.verify) return true;
    if (!g.valid) {
        Arg a[1];
        // With the default position left on, the dialog would place itself when managed and undo
        // the work of centre.
        XtSetArg(a[0], XmNdefaultPosition, False);
        g.valid = XmCreatePromptDialog(g.top, (char*)"Valid", a, 1);
        // Without these four children the prompt keeps just OK and Cancel, and the row-column made
        // next serves as its work area.
        for (unsigned char child : {XmDIALOG_SELECTION_LABEL, XmDIALOG_TEXT,
                                    XmDIALOG_APPLY_BUTTON, XmDIALOG_HELP_BUTTON})
            XtUnmanageChild(XmSelectionBoxGetChild(g.valid, child));
        Widget rc = XtVaCreateManagedWidget("rc", xmRowColumnWidgetClass, g.valid, XmNorientation,
                                            XmVERTICAL, XmNnumColumns, 1, nullptr);
        XtCreateManagedWidget("quest", xmLabelWidgetClass, rc, nullptr, 0);
        Widget sw = XtVaCreateManagedWidget("scroll", xmScrolledWindowWidgetClass, rc,
                                            XmNscrollingPolicy, XmAPPLICATION_DEFINED,
                                            XmNvisualPolicy, XmVARIABLE, nullptr);
        // The text is read-only, so what the user confirms is what was written to the mail file.
        g.valid_text = XtVaCreateManagedWidget(
            "text", xmTextWidgetClass, sw, XmNeditMode, XmMULTI_LINE_EDIT, XmNeditable, False,
            XmNcolumns, 80, XmNrows, 10, nullptr);
        XtAddCallback(g.valid, XmNokCallback, on_answer, nullptr);
        XtAddCallback(g.valid, XmNcancelCallback, on_answer, nullptr);
        XtAddCallback(g.valid, XmNunmapCallback, on_unmap, nullptr);
    }
    XmTextSetString(g.valid_text, const_cast<char*>(message.c_str()));
    // Must be reset before the wait: a 2 left from an earlier Cancel would end the loop before the
    // user could answer.
    g.answer = 0;
    centre(g.valid);
    while (g.answer == 0) XtAppProcessEvent(g.app, XtIMAll);
    return g.answer == 1;
}

// An account without a password entry gives an empty name, and on_send then adds no extra
// recipient.
std::string login_name() {
    struct passwd* pw = getpwuid(getuid());
    return pw && pw->pw_name ? pw->pw_name : "";
}

// Starts the mailer on `fd`; false (with the message printed) when it
// could not be started.
bool start_mailer(int fd, const std::vector<std::string>& args) {
    // The pointers refer to the strings in args, which outlive the spawn call; the null entry ends
    // the list.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Runs in the child only: the message file becomes its standard input and the parent's own
    // input is untouched.
    posix_spawn_file_actions_adddup2(&fa, fd, 0);
    pid_t pid;
    // The arguments go to the program as they are, with no shell to expand characters in the
    // recipient. The result is an error number; errno is not used.
    int err = posix_spawn(&pid, "/bin/mail", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (err == 0) return true;
    fputs(err == EAGAIN || err == ENOMEM ? "error in forking off send\n" : "big trouble!!\n",
          stderr);
    return false;
}

// on_send does not wait for the mailer, so a failure after the start shows up only as this line on
// stderr.
void on_mailer_done(pid_t, int status, void*) {
    if (status != 0) fprintf(stderr, "mail exited with status %d\n", status);
}

// Gathers the fields and the labels of the set toggles, in the order the toggles were made. Labels
// are read from the widgets, so remarks follow the text shown on screen.
quillon::Form read_form() {
    quillon::Form f{field(g.to), field(g.who), field(g.of), field(g.phone), {}, ""};
    for (Widget t : g.toggles) {
        if (!XmToggleButtonGetState(t)) continue;
        XmString label = nullptr;
        // For a compound string the widget hands out a copy, hence the free below.
        XtVaGetValues(t, XmNlabelString, &label, nullptr);
        f.remarks.push_back(mc::xmstring_all(label));
        XmStringFree(label);
    }
    char* text = XmTextGetString(g.msg);
    f.text = text ? text : "";
    XtFree(text);
    return f;
}

// Loops because write may take only part of the data. An interrupted call is repeated; a zero
// result counts as failure, which keeps the loop from spinning. An empty string succeeds without a
// write.
bool write_all(int fd, const std::string& s) {
    for (size_t done = 0; done < s.size();) {
        ssize_t n = write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Each early return and each failed step leaves the form as it was, so the user can correct it and
// send again.
void on_send(Widget, XtPointer, XtPointer) {
    quillon::Form f = read_form();
    // The first element is the program's own name. The recipient field stays one argument even
    // when it holds blanks.
    std::vector<std::string> argv = {"mail", quillon::one_line(f.to)};
    // The mailer would take a leading "-" as the start of an option.
    if (!argv[1].empty() && argv[1][0] == '-') {
        fprintf(stderr, "recipient may not begin with \"-\": %s\n", argv[1].c_str());
        return;
    }
    if (g.set.bcc) {
        std::string me = login_name();
        // The user's own name goes on the command line alone; the composed header does not mention
        // it.
        if (!me.empty()) argv.push_back(me);
    }
    std::string message = quillon::compose_message(f, g.set.msgwidth);
    // A writable array, since mkstemp replaces the six X's in place as it creates the file.
    char path[] = "/tmp/,quillonXXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) {
        fprintf(stderr, "error opening %s\n", path);
        return;
    }
    // The child shares the file offset, so without the rewind the mailer would start at the end
    // and read nothing.
    bool ok = write_all(fd, message) && lseek(fd, 0, SEEK_SET) == 0;
    if (!ok) fprintf(stderr, "error writing %s\n", path);
    // The order matters: no question is asked unless the file is complete, no mail starts without
    // an OK, and the form is cleared only after a successful start.
    if (ok && confirm(message) && start_mailer(fd, argv)) clear_form();
    // Removing the name and closing the descriptor do not disturb a running mailer, which holds
    // its own descriptor to the file.
    unlink(path);
    close(fd);
}

void on_clear(Widget, XtPointer, XtPointer) { clear_form(); }
void on_quit(Widget, XtPointer, XtPointer) { exit(0); }

// The box is made on the first request and reused; centre both places and shows it.
void on_help(Widget, XtPointer, XtPointer) {
    if (!g.help_box) {
        Arg a[1];
        XtSetArg(a[0], XmNdefaultPosition, False);
        g.help_box = XmCreateInformationDialog(g.help_button, (char*)"help_box", a, 1);
        XtUnmanageChild(XmMessageBoxGetChild(g.help_box, XmDIALOG_CANCEL_BUTTON));
        XtUnmanageChild(XmMessageBoxGetChild(g.help_box, XmDIALOG_HELP_BUTTON));
    }
    centre(g.help_box);
}

Widget button(Widget parent, const char* name, XtCallbackProc cb) {
    Widget b = XtCreateManagedWidget(name, xmPushButtonWidgetClass, parent, nullptr, 0);
    XtAddCallback(b, XmNactivateCallback, cb, nullptr);
    return b;
}

void build_menu(Widget main) {
    Widget bar = XmCreateMenuBar(main, (char*)"menu_bar", nullptr, 0);
    // The pulldown is never managed here; the "File" cascade button posts it through XmNsubMenuId.
    Widget file_menu = XmCreatePulldownMenu(bar, (char*)"File_Menu", nullptr, 0);
    button(file_menu, "Send", on_send);
    button(file_menu, "Clear", on_clear);
    XtCreateManagedWidget("sep", xmSeparatorWidgetClass, file_menu, nullptr, 0);
    button(file_menu, "Quit", on_quit);
    XtVaCreateManagedWidget("File", xmCascadeButtonWidgetClass, bar, XmNsubMenuId, file_menu,
                            nullptr);
    // This cascade button has no submenu, so pressing it fires the activate callback directly.
    g.help_button = XtCreateManagedWidget("Help", xmCascadeButtonWidgetClass, bar, nullptr, 0);
    XtAddCallback(g.help_button, XmNactivateCallback, on_help, nullptr);
    XtVaSetValues(bar, XmNmenuHelpWidget, g.help_button, nullptr);
    XtManageChild(bar);
}

// Returns just the text field. Neither widget is given a cell here, so the table has to place them
// by name, and renaming one means changing the layout string too.
Widget labelled_field(Widget form, const char* label, const char* name) {
    XtCreateManagedWidget(label, xmLabelWidgetClass, form, nullptr, 0);
    return XtCreateManagedWidget(name, xmTextFieldWidgetClass, form, nullptr, 0);
}

void build_form(Widget main) {
    Widget frame = XtVaCreateManagedWidget("frame", xmFrameWidgetClass, main, XmNshadowType,
                                           XmSHADOW_OUT, XmNmarginWidth, 2, XmNmarginHeight, 2,
                                           nullptr);
    Widget sw = XtVaCreateManagedWidget("swindow", xmScrolledWindowWidgetClass, frame,
                                        XmNscrollingPolicy, XmAPPLICATION_DEFINED, nullptr);
    Widget form = XtCreateManagedWidget("form", tableWidgetClass, sw, nullptr, 0);
    g.to = labelled_field(form, "To", "to_text");
    g.who = labelled_field(form, "Who", "who_text");
    g.of = labelled_field(form, "Of", "of_text");
    g.phone = labelled_field(form, "Phone", "pn_text");
    Widget tog = XtCreateManagedWidget("tog", tableWidgetClass, form, nullptr, 0);
    // With the default of 7 the names run from tog0 to tog6.
    for (int i = 0; i < g.set.numtogs; ++i) {
        std::string name = "tog" + std::to_string(i);
        g.toggles.push_back(
            XtCreateManagedWidget(name.c_str(), xmToggleButtonWidgetClass, tog, nullptr, 0));
    }
    XtCreateManagedWidget("Message", xmLabelWidgetClass, form, nullptr, 0);
    Widget ms = XtVaCreateManagedWidget("msg_scroll", xmScrolledWindowWidgetClass, form,
                                        XmNscrollingPolicy, XmAPPLICATION_DEFINED,
                                        XmNvisualPolicy, XmVARIABLE, nullptr);
    g.msg = XtVaCreateManagedWidget("msg_text", xmTextWidgetClass, ms, XmNeditMode,
                                    XmMULTI_LINE_EDIT, nullptr);
    XtVaSetValues(main, XmNworkWindow, frame, nullptr);
}

// Must run before build_form and any Send: numtogs 12 becomes 10 with a warning, -3 becomes 0, and
// a msgwidth of 0 becomes 1.
void check_settings() {
    if (g.set.numtogs > kMaxToggles) {
        fprintf(stderr, "quillon: numtogs %d is more than %d; %d toggles are made\n",
                g.set.numtogs, kMaxToggles, kMaxToggles);
        g.set.numtogs = kMaxToggles;
    }
    if (g.set.numtogs < 0) g.set.numtogs = 0;
    if (g.set.msgwidth < 1) g.set.msgwidth = 1;
}

}  // namespace

int main(int argc, char** argv) {
    mc::catch_exit_signals();
    g.top = XtOpenApplication(&g.app, "Quillon", options, XtNumber(options), &argc, argv,
                              nullptr, applicationShellWidgetClass, nullptr, 0);
    // Comes after the application is opened, because that call merges the command-line options
    // into the database read here.
    XtGetApplicationResources(g.top, &g.set, app_resources, XtNumber(app_resources), nullptr,
                              0);
    check_settings();
    // Needs the application context, and is in place before the loop can deliver a first Send.
    mc::reap_in_loop(g.app, on_mailer_done);
    Widget main = XtCreateManagedWidget("main", xmMainWindowWidgetClass, g.top, nullptr, 0);
    build_menu(main);
    build_form(main);
    XtRealizeWidget(g.top);
    XtAppMainLoop(g.app);
    return 0;
}

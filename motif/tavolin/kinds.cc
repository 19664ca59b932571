/*
 * Turns a label picked by the user into a Motif widget by way of two tables. find_kind searches
 * kWidgetKinds for the label and returns its row; the kind stored in that row is an index into
 * kCreateSwitch, whose routine create_kind calls. Row and kind are different numbers: "Push
 * Button" is row 13 but kind 28. A change to one table must therefore keep the other in step.
 */
#include "kinds.h"

#include <Xm/ArrowB.h>
#include <Xm/BulletinB.h>
#include <Xm/CascadeB.h>
#include <Xm/CascadeBG.h>
#include <Xm/Command.h>
#include <Xm/DialogS.h>
#include <Xm/DrawingA.h>
#include <Xm/DrawnB.h>
#include <Xm/FileSB.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/List.h>
#include <Xm/MenuShell.h>
#include <Xm/MessageB.h>
#include <Xm/PanedW.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>
#include <Xm/SelectioB.h>
#include <Xm/SeparatoG.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <Xm/ToggleBG.h>

#include <cstring>

namespace tv {

// Two things mark the end of this table: find_kind stops at "END", while build_dialogs copies
// kWidgetKindCount labels, so a new row needs that constant raised too. The kinds need not rise
// from row to row; "Scroll Bar" has 35 and the next row has 34. Creation cases without a row, such
// as the dialogs and popup menus, cannot be reached by label.
const WidgetKind kWidgetKinds[] = {
    {"Arrow Button", 0, "XmCreateArrowButton", "NULL"},
    {"Bulletin Board", 1, "XmCreateBulletinBoard", "NULL"},
    {"Command", 5, "XmCreateCommand", "NULL"},
    {"Drawing Area", 7, "XmCreateDrawingArea", "NULL"},
    {"Drawn Button", 8, "XmCreateDrawnButton", "NULL"},
    {"File Selection Box", 10, "XmCreateFileSelectionBox", "XmFileSelection"},
    {"Form", 12, "XmCreateForm", "NULL"},
    {"Frame", 14, "XmCreateFrame", "NULL"},
    {"Label", 16, "XmCreateLabel", "NULL"},
    {"Label Gadget", 17, "XmCreateLabelGadget", "NULL"},
    {"List", 18, "XmCreateList", "NULL"},
    {"Menu Bar", 19, "XmCreateMenuBar", "XmMenuBar"},
    {"Message Box", 21, "XmCreateMessageBox", "XmMessageBox"},
    {"Push Button", 28, "XmCreatePushButton", "NULL"},
    {"Push Button Gadget", 29, "XmCreatePushButtonGadget", "NULL"},
    {"Radio Box", 31, "XmCreateRadioBox", "XmRadioBox"},
    {"Row Column", 32, "XmCreateRowColumn", "XmRowColumn"},
    {"Scale", 33, "XmCreateScale", "NULL"},
    {"Scroll Bar", 35, "XmCreateScrollBar", "NULL"},
    {"Scrolled List", 34, "XmCreateScrolledList", "XmScrolledList"},
    {"Scrolled Text", 36, "XmCreateScrolledText", "XmScrolledText"},
    {"Scrolled Window", 37, "XmCreateScrolledWindow", "XmScrolledWindow"},
    {"Selection Box", 38, "XmCreateSelectionBox", "NULL"},
    {"Separator", 40, "XmCreateSeparator", "NULL"},
    {"Separator Gadget", 41, "XmCreateSeparatorGadget", "NULL"},
    {"Text", 42, "XmCreateText", "NULL"},
    {"Toggle Button", 43, "XmCreateToggleButton", "NULL"},
    {"Toggle Button Gadget", 44, "XmCreateToggleButtonGadget", "NULL"},
    {"END", -1, "", ""},
};

// The comparison is exact, case and blanks included. The loop ends before the last row is
// compared, so the label "END" gives -1 like an unknown one.
int find_kind(const char* label) {
    if (!label) return -1;
    for (int i = 0; strcmp(kWidgetKinds[i].label, "END") != 0; i++)
        if (strcmp(kWidgetKinds[i].label, label) == 0) return i;
    return -1;
}

// The position in this array is the case number, so a row put in the middle would shift the later
// ones away from the kinds stored above. A row short of kCreateCases would be filled with nulls,
// and create_kind would call a null routine. The second field is the new widget's instance name
// and may differ from the label: kind 29, the push button gadget, is named "Push Button".
const CreateCase kCreateSwitch[kCreateCases] = {
    {XmCreateArrowButton, "Arrow Button"},
    {XmCreateBulletinBoard, "Bulletin Board"},
    {XmCreateBulletinBoardDialog, "Bulletin Board Dialog"},
    {XmCreateCascadeButton, "Cascade Button"},
    {XmCreateCascadeButtonGadget, "Cascade Button"},
    {XmCreateCommand, "Command"},
    {XmCreateDialogShell, "Dialog Shell"},
    {XmCreateDrawingArea, "Drawing Area"},
    {XmCreateDrawnButton, "Drawn Button"},
    {XmCreateErrorDialog, "Error Dialog"},
    {XmCreateFileSelectionBox, "File Selection Box"},
    {XmCreateFileSelectionDialog, "File Selection Dialog"},
    {XmCreateForm, "Form"},
    {XmCreateFormDialog, "Form Dialog"},
    {XmCreateFrame, "Frame"},
    {XmCreateInformationDialog, "Information Dialog"},
    {XmCreateLabel, "Label"},
    {XmCreateLabelGadget, "Label"},
    {XmCreateList, "List"},
    {XmCreateMenuBar, "Menu Bar"},
    {XmCreateMenuShell, "Menu Shell"},
    {XmCreateMessageBox, "Message Box"},
    {XmCreateMessageDialog, "Message Dialog"},
    {XmCreateOptionMenu, "Option Menu"},
    {XmCreatePanedWindow, "Paned Window"},
    {XmCreatePopupMenu, "Popup Menu"},
    {XmCreatePromptDialog, "Prompt Dialog"},
    {XmCreatePulldownMenu, "Popup Menu"},
    {XmCreatePushButton, "Push Button"},
    {XmCreatePushButtonGadget, "Push Button"},
    {XmCreateQuestionDialog, "Question Dialog"},
    {XmCreateRadioBox, "Radio Box"},
    {XmCreateRowColumn, "Row Column"},
    {XmCreateScale, "Scale"},
    {XmCreateScrolledList, "Scrolled List"},
    {XmCreateScrollBar, "Scroll Bar"},
    {XmCreateScrolledText, "Scrolled Text"},
    {XmCreateScrolledWindow, "Scrolled Text"},
    {XmCreateSelectionBox, "Selection Box"},
    {XmCreateSelectionDialog, "Selection Dialog"},
    {XmCreateSeparator, "Separator"},
    {XmCreateSeparatorGadget, "Separator"},
    {XmCreateText, "Text"},
    {XmCreateToggleButton, "Toggle Button"},
    {XmCreateToggleButtonGadget, "Toggle Button Gadget"},
    {XmCreateWarningDialog, "Warning Dialog"},
    {XmCreateWorkingDialog, "Working Dialog"},
};

Widget create_kind(int32_t kind, Widget parent, ArgList args, Cardinal n) {
    // Also catches the -1 of the "END" row.
    if (kind < 0 || kind >= kCreateCases) return nullptr;
    const CreateCase& c = kCreateSwitch[kind];
    // Motif's routines take a non-const name, hence the cast. The widget comes back unmanaged;
    // create_from_label manages it.
    return c.create(parent, const_cast<char*>(c.instance), args, n);
}

}  // namespace tv

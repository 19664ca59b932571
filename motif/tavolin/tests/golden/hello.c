/*****************************************************/
Widget GenericRoutine (parent)
Widget parent;
{
    Cardinal n, i, cpd_str = 0;
    Arg  args[MAX_ARGS];
    Widget widget;

    XmString tcs [1];

    


/**************** create the widget ************/
    n = 0;
    widget = XmCreatePushButton(parent, "Hello", args, n);



    /*set up the resources for the widget*/
    tcs [0] = XmStringLtoRCreate ("Hello", XmSTRING_DEFAULT_CHARSET);
    XtSetArg (args [n], XmNlabelString, tcs [0]); n++;
    cpd_str++;
    XtSetArg (args [n], XmNwidth, 120); n++;
    XtSetArg (args [n], XmNforeground, 3); n++;
    /* color = red, pixel = 3 */
    XtSetArg (args [n], XmNbackground, 17); n++;
    /* color = navy blue, pixel = 17 */
    XtSetArg (args [n], XmNactivateCallback, NULL); n++;
    XtSetArg (args [n], XmNtraversalOn, 0); n++;
    XtSetArg (args [n], XmNaccelerator, (char *) NULL); n++;
/* list = a* /b,c */
    /* End the resource loading */

    /* Now set the values */
    XtSetValues (widget, args, n);

    for (i = 0; i < cpd_str; i++)
        XmStringFree (tcs [i]);
    /********here is a callback being resgistered*******/
    XtAddCallback(widget, XmNactivateCallback, 
                  GenericCallback, "activateCallback");
    return (widget);
}

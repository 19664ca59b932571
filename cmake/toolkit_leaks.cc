// Linked into the programs built on an X toolkit (add_program X_TOOLKIT).
// Under LeakSanitizer: what the toolkits allocate and keep until the
// display goes at exit (font structures, resource databases, widget
// records) is not the program's to free.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libXt.so\nleak:libXaw.so\nleak:libXm.so\nleak:libMrm.so\nleak:libX11.so\n";
}
// Quiet about them: tests compare the standard error stream.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

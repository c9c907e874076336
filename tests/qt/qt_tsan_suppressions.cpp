// Linked into every program that runs our Qt front end under the tests
// (the Qt test programs and the scripted program the exit tests start), so
// that a ThreadSanitizer build checks them all alike.
#if defined(__SANITIZE_THREAD__)
// Debian's Qt is not built for ThreadSanitizer: what Qt's own threads (its
// thread pool, the font database) do with the memory they hand each other
// is invisible to it and comes out as races inside Qt. Only what happens
// inside Qt's libraries and platform plugins is left unchecked; our code,
// the front end's hand-over to the GUI thread included, stays checked.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libQt6Core.so\n"
         "called_from_lib:libQt6Gui.so\n"
         "called_from_lib:libQt6Widgets.so\n"
         "called_from_lib:libQt6Test.so\n"
         "called_from_lib:libqoffscreen.so\n"
         "called_from_lib:libqxcb.so\n"
         "called_from_lib:libQt6XcbQpa.so\n"
         "called_from_lib:libfontconfig.so\n"
         "called_from_lib:libglib-2.0.so\n";
}
#endif

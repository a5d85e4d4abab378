// The font library keeps its configuration for the life of the process and never frees
// it; the leak checker would otherwise report that as a leak of every test that draws text.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// Defaults for the sanitizers of the test build, read by their runtimes at start-up. The
// environment's *SAN_OPTIONS still override them.
extern "C" {

const char *__asan_default_options()
{
    return "detect_odr_violation=0";
}

const char *__lsan_default_options()
{
    // Leaks inside system libraries (fontconfig, D-Bus, tesseract, ...) are not ours to fix.
    return "suppressions=" KAVVO_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

const char *__ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}
}

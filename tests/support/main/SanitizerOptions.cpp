// Defaults for the sanitizers of the test build, read by their runtimes at start-up. The
// environment's *SAN_OPTIONS still override them.
extern "C" {

const char *__lsan_default_options()
{
    // Leaks inside system libraries are not ours to fix; the file names each one.
    return "suppressions=" KAVVO_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

const char *__ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}
}

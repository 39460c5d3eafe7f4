#pragma once

#include <optional>

namespace OwnXServer {

// Runs this benchmark program again under xvfb-run, with the same arguments, unless it already
// runs there (told by the environment variable `marker`). Returns the exit code to end with in
// the first run, nothing inside the X server's run.
std::optional<int> runInside(const char *marker, int argc, char **argv);

} // namespace OwnXServer

#pragma once

#include <sys/types.h>

namespace ProcessGroup {

// No process of the group lives: none is left, or those left are dead and wait to be reaped by
// whoever adopted them.
bool gone(pid_t group);

} // namespace ProcessGroup

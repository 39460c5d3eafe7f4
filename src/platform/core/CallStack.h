#pragma once

#include <QString>

// The calling code of the current function, for trace lines.
namespace CallStack {

// Up to `count` frames of the current thread's stack, starting `skip` frames above the caller
// of this function, as demangled function names (or the raw symbol text where there is no
// name) joined with " | ".
QString describe(int skip = 1, int count = 4);

} // namespace CallStack

#pragma once

#include <QtGlobal>

// A soft assertion for collaborators that must be there: KAVVO_ASSERT(cond, fallback...)
// checks `cond` and, when it fails, reports the file, the line and the condition's text in the
// app.kavvo.Assert category, then runs the fallback statement in the caller's scope:
//
//     KAVVO_ASSERT(m_desktop.openApp, return);
//     KAVVO_ASSERT(item.isValid(), continue);
//     KAVVO_ASSERT(m_store, return {});
//
// It is one statement (safe under an unbraced if/else) and the fallback may be return, break,
// continue or any other statement, commas included. In debug builds, and so in the tests, the
// report is a warning "KAVVO_ASSERT failed: <cond> at <file>:<line>"; every test binary fails
// the test during which one is logged, so a feature wired to nothing shows up there. Release
// builds (NDEBUG) take the same fallback and log the report at debug level only, which is off
// unless QT_LOGGING_RULES="app.kavvo.Assert.debug=true" asks for it: a user sees the feature
// do nothing rather than a log full of warnings.
//
// Use it where the app always wires the hook; a collaborator that may legitimately be missing
// gets a null object or a documented check instead.
#define KAVVO_ASSERT(cond, ...)                                                                                        \
    if (static_cast<bool>(cond)) [[likely]] {                                                                          \
    } else if (::Assertion::reportFailure(#cond, __FILE__, __LINE__, static_cast<const char *>(Q_FUNC_INFO)), true) {  \
        __VA_ARGS__;                                                                                                   \
    } else                                                                                                             \
        static_cast<void>(0)

namespace Assertion {

// The report of a failed KAVVO_ASSERT (see above).
void reportFailure(const char *condition, const char *file, int line, const char *function);

} // namespace Assertion

#include "platform/core/Assert.h"

#include "platform/core/Logging.h"

#include <QMessageLogger>

namespace Assertion {

void reportFailure(const char *condition, const char *file, int line, const char *function)
{
    // The logger carries the caller's place, so that handlers (the tests' among them) read it
    // from the context as well as from the text.
    const QMessageLogger logger(file, line, function, lcAssert().categoryName());
#ifdef NDEBUG
    if (lcAssert().isDebugEnabled())
        logger.debug("KAVVO_ASSERT failed: %s at %s:%d", condition, file, line);
#else
    if (lcAssert().isWarningEnabled())
        logger.warning("KAVVO_ASSERT failed: %s at %s:%d", condition, file, line);
#endif
}

} // namespace Assertion

/*
 * Keeps one flag for the whole process, written by setReduced() and by the desktop's setting; the
 * last write wins.
 */
#include "views/common/MotionSettings.h"

#include "platform/desktop/DesktopSettings.h"

namespace {

bool s_reduced = false;

} // namespace

bool MotionSettings::reduced()
{
    return s_reduced;
}

void MotionSettings::setReduced(bool reduced)
{
    s_reduced = reduced;
}

void MotionSettings::followDesktop(QObject *context)
{
    s_reduced = DesktopSettings::reduceMotion();
    DesktopSettings::onReduceMotionChanged(context, [] { s_reduced = DesktopSettings::reduceMotion(); });
}

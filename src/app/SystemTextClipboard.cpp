/*
 * Puts text on the clipboard by handing it to FileActionService.
 */
#include "app/SystemTextClipboard.h"

#include "library/actions/FileActionService.h"

void SystemTextClipboard::setText(const QString &text)
{
    FileActionService::copyText(text);
}

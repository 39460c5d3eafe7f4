/*
 * Supplies one process-wide clipboard, built on the first system() call and shared by reference,
 * so callers must not delete it.
 */
#include "app/TextClipboard.h"

#include "library/actions/FileActionService.h"

namespace {

class SystemTextClipboard final : public TextClipboard
{
public:
    void setText(const QString &text) override { FileActionService::copyText(text); }
};

} // namespace

TextClipboard &TextClipboard::system()
{
    static SystemTextClipboard clipboard;
    return clipboard;
}

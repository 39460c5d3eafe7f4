/*
 * Composes the message once, in the constructor, from the reason, the name and any detail.
 */
#include "clipboard/engine/ClipboardStorageError.h"

ClipboardStorageError::ClipboardStorageError(Reason reason, const QString &name, const QString &detail)
    : m_reason(reason)
{
    switch (reason) {
    case Reason::cannotCreateFolder:
        m_message = QStringLiteral("Couldn\u2019t create the folder \u201C%1\u201D.").arg(name);
        break;
    case Reason::cannotWrite:
        m_message = QStringLiteral("Couldn\u2019t save \u201C%1\u201D.").arg(name);
        break;
    }
    if (!detail.isEmpty())
        m_message += QLatin1Char(' ') + detail;
    // Comes last, so that the text handed to the base class includes the detail.
    setWhat(m_message);
}

/*
 * Builds the text shown for each way a recipe run can fail, from the kind, a name and, for
 * scripts, a reason.
 */
#include "shelf/recipes/ShelfRecipeError.h"

namespace {

QString quoted(const QString &text)
{
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

} // namespace

// The text is handed over in the body, once the fields it reads are set. During construction the
// call reaches this class's message(), not an override in a subclass.
ShelfRecipeError::ShelfRecipeError(Kind kind, QString name, QString reason)
    : m_kind(kind), m_name(std::move(name)), m_reason(std::move(reason))
{
    setWhat(message());
}

QString ShelfRecipeError::message() const
{
    switch (m_kind) {
    case Kind::unknownPreset:
        return QStringLiteral("The size preset ") + quoted(m_name)
            + QStringLiteral(" no longer exists. Edit the action to pick another.");
    case Kind::folderUnavailable:
        return QStringLiteral("The folder ") + quoted(m_name)
            + QStringLiteral(" is no longer available. Edit the action to choose it again.");
    case Kind::scriptNotFound:
        return QStringLiteral("The script ") + quoted(m_name) + QStringLiteral(" wasn't found in the Scripts folder.");
    // No full stop is added, as the reason ends the text in its own way: “a.sh” failed: The script
    // exited with status 2.
    case Kind::scriptFailed:
        return quoted(m_name) + QStringLiteral(" failed: ") + m_reason;
    case Kind::cannotWrite:
        return QStringLiteral("Couldn't save ") + quoted(m_name) + QLatin1Char('.');
    case Kind::nothingToProcess:
        return QStringLiteral("There's nothing on the Shelf to process.");
    }
    return {};
}

// The export face of ShelfStore: each call goes to its export session or to the export names.
#include "shelf/model/ShelfStore.h"

#include "shelf/model/ShelfExportNames.h"

// Hands back the session's task without awaiting it. This and the two calls below are therefore
// plain functions, not coroutines, and a co_await in the caller waits on the session's task
// directly.
QCoro::Task<> ShelfStore::exportItems()
{
    return m_export->exportItems();
}

QCoro::Task<> ShelfStore::save(QList<QUrl> urls)
{
    return m_export->save(std::move(urls));
}

// The list is moved on, while desktop goes through by reference and so has to outlive the returned
// task.
QCoro::Task<> ShelfStore::email(QList<QUrl> urls, DesktopServices &desktop)
{
    return m_export->email(std::move(urls), desktop);
}

void ShelfStore::showResults(const QList<QUrl> &urls)
{
    m_export->showResults(urls);
}

void ShelfStore::returnToEditing()
{
    m_export->returnToEditing();
}

qint64 ShelfStore::totalOriginalBytes() const
{
    return m_export->totalOriginalBytes();
}

qint64 ShelfStore::totalOutputBytes() const
{
    return m_export->totalOutputBytes();
}

bool ShelfStore::estimatesComplete() const
{
    return m_export->estimatesComplete();
}

bool ShelfStore::estimatesSettled() const
{
    return m_export->estimatesSettled();
}

// From here down no member of the store is used: the naming calls depend only on their arguments
// and on ShelfExportNames, so they work without an export session.
QString ShelfStore::fileNameForSnippet(const QString &text)
{
    return ShelfExportNames::fileNameForSnippet(text);
}

QString ShelfStore::freeURL(const QString &name, const QString &folder)
{
    return ShelfExportNames::freeURL(name, folder);
}

QString ShelfStore::applyName(const std::optional<QString> &name, const QString &output)
{
    return ShelfExportNames::applyName(name, output);
}

QString ShelfStore::stamp(const QDateTime &at, const QTimeZone &zone, const QLocale &locale)
{
    return ShelfExportNames::stamp(at, zone, locale);
}

QString ShelfStore::stamp()
{
    return ShelfExportNames::stamp();
}

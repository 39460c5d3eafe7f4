/*
 * Keeps typed settings in an INI file through QSettings. A setter changes the value in memory,
 * marks it pending and emits changed(); the write to disk comes later, from QSettings' own update
 * event, from sync() or from the destructor. Each of these paths first makes sure that a regular
 * file, or nothing, stands at the settings path. Getters check the stored type and give the
 * fallback, or empty data, when it doesn't fit.
 */
#include "platform/core/Defaults.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Logging.h"
#include "platform/core/Paths.h"
#include "platform/core/UserFile.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace {

// QSettings opens its file by path, so a FIFO there would hold it (and the app) for good. What
// is neither a regular file nor a link to one is renamed aside, never opened.
void setAsideUnlessRegular(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0 || S_ISREG(st.st_mode))
        return;
    // stat() overwrites `st` with what the link leads to. A link to nothing or to a folder falls
    // through, and rename() then moves the link itself, not its target.
    if (S_ISLNK(st.st_mode) && ::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode))
        return;
    const QByteArray aside = native + ".corrupt";
    if (std::rename(native.constData(), aside.constData()) == 0)
        qCWarning(lcPlatform, "The settings file is not a regular file; kept it as %s and started from the defaults",
                  aside.constData());
    else
        qCWarning(lcPlatform, "The settings file is not a regular file and couldn't be set aside: %s",
                  qUtf8Printable(qt_error_string(errno)));
}

// Called in the constructor's initialiser list, so that the path is checked before m_settings is
// built on it.
QString checkedPath(const QString &path)
{
    setAsideUnlessRegular(path);
    return path;
}

// QSettings writes through QSaveFile, which writes a link's target. A link is replaced by a
// regular file with the same settings first, which QSettings then reads back and rewrites.
void readyForWrite(const QString &path)
{
    setAsideUnlessRegular(path);
    if (!QFileInfo(path).isSymLink())
        return;
    const std::optional<QByteArray> bytes = UserFile::read(path);
    QString problem;
    if (!bytes)
        problem = QStringLiteral("its file couldn't be read");
    else if (AtomicFile::write(path, *bytes, &problem))
        return;
    // Reached when the target couldn't be read or the copy couldn't be written. The removal below
    // takes away the link alone; its target keeps its contents.
    qCWarning(lcPlatform, "Couldn't replace the link in the settings file's place: %s", qUtf8Printable(problem));
    // Never written through: the settings go to a new file instead.
    QFile::remove(path);
}

} // namespace

Defaults::Defaults(const QString &path, QObject *parent)
    : QObject(parent), m_settings(checkedPath(path.isEmpty() ? Paths::settingsFile() : path), QSettings::IniFormat)
{
    // QSettings posts itself an UpdateRequest after a change and writes when it arrives. The
    // filter sees that event first, which leaves time to prepare the path.
    m_settings.installEventFilter(this);
}

Defaults::~Defaults()
{
    // m_settings is destroyed after this body and would write pending changes by itself, without
    // passing the filter; syncing here prepares the path first.
    if (m_pending)
        sync();
}

bool Defaults::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_settings && event->type() == QEvent::UpdateRequest) {
        readyForWrite(m_settings.fileName());
        // The event is passed on below, and QSettings writes the changes while handling it.
        m_pending = false;
    }
    return QObject::eventFilter(watched, event);
}

QString Defaults::filePath() const
{
    return m_settings.fileName();
}

bool Defaults::contains(const QString &key) const
{
    return m_settings.contains(key);
}

bool Defaults::boolValue(const QString &key, bool fallback) const
{
    const QVariant value = m_settings.value(key);
    // A value set in this run is still a bool, but one read from the INI file comes back as text.
    // Only the exact words count: "1" or "TRUE" gives the fallback.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return fallback;
}

qint64 Defaults::intValue(const QString &key, qint64 fallback) const
{
    const QVariant value = m_settings.value(key);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::QString: {
        bool ok = false;
        // The whole text must be a number in range: "42" gives 42, while "42px" and an empty text
        // give the fallback.
        const qint64 number = value.toString().toLongLong(&ok);
        return ok ? number : fallback;
    }
    default:
        return fallback;
    }
}

QString Defaults::stringValue(const QString &key, const QString &fallback) const
{
    const QVariant value = m_settings.value(key);
    // QSettings reads an unquoted comma in an INI value as a list separator, so a hand-written `a,
    // b` is a string list and gives the fallback.
    return value.typeId() == QMetaType::QString ? value.toString() : fallback;
}

QString Defaults::caseValue(const QString &key, const QStringList &names, const QString &fallback) const
{
    const QString stored = stringValue(key);
    // The match is exact and case-sensitive, so a name that is no longer in the list gives the
    // fallback.
    return names.contains(stored) ? stored : fallback;
}

QByteArray Defaults::dataValue(const QString &key) const
{
    const QVariant value = m_settings.value(key);
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    if (value.typeId() == QMetaType::QString)
        return value.toString().toUtf8();
    return {};
}

void Defaults::setBool(const QString &key, bool value)
{
    write(key, value);
}

void Defaults::setInt(const QString &key, qint64 value)
{
    write(key, value);
}

void Defaults::setString(const QString &key, const QString &value)
{
    write(key, value);
}

void Defaults::setData(const QString &key, const QByteArray &value)
{
    write(key, value);
}

void Defaults::remove(const QString &key)
{
    m_settings.remove(key);
    m_pending = true;
    Q_EMIT changed(key);
}

bool Defaults::sync()
{
    // A sync without changes only reads the file again.
    if (m_pending)
        readyForWrite(m_settings.fileName());
    else
        setAsideUnlessRegular(m_settings.fileName());
    m_pending = false;
    m_settings.sync();
    return m_settings.status() == QSettings::NoError;
}

void Defaults::write(const QString &key, const QVariant &value)
{
    m_settings.setValue(key, value);
    // Set before the signal, so that a slot calling sync() finds the change pending and has the
    // path made ready for writing.
    m_pending = true;
    Q_EMIT changed(key);
}

#include "platform/core/Defaults.h"

#include "platform/core/Paths.h"

#include <QMetaType>

Defaults::Defaults(const QString &path, QObject *parent)
    : QObject(parent), m_settings(path.isEmpty() ? Paths::settingsFile() : path, QSettings::IniFormat)
{
}

Defaults::~Defaults() = default;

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
    return value.typeId() == QMetaType::QString ? value.toString() : fallback;
}

QString Defaults::caseValue(const QString &key, const QStringList &names, const QString &fallback) const
{
    const QString stored = stringValue(key);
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
    Q_EMIT changed(key);
}

bool Defaults::sync()
{
    m_settings.sync();
    return m_settings.status() == QSettings::NoError;
}

void Defaults::write(const QString &key, const QVariant &value)
{
    m_settings.setValue(key, value);
    Q_EMIT changed(key);
}

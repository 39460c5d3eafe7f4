#pragma once

#include <QByteArray>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

// The user's settings ("user defaults"): one INI file, $XDG_CONFIG_HOME/Kavvo/Kavvo.conf, with
// the keys kept literal. The composition root makes one and hands it to `Settings`, which
// declares each key with its type and default; the rest of the app reads and writes through
// those. Reads tolerate anything a person or an older version may have written: a value of
// the wrong type reads as the caller's default. GUI thread only.
//
// The file is read only when it is a regular file or a link to one: anything else in its place
// (a FIFO, a device, a link to either, a link to nothing) is renamed aside to "Kavvo.conf.corrupt"
// unopened, and the settings start from their defaults. A link is never written through: before
// each write it is replaced by a regular file holding what it pointed to.
class Defaults : public QObject
{
    Q_OBJECT

public:
    // `path` is the INI file; the default is the user's settings file, computed now.
    explicit Defaults(const QString &path = QString(), QObject *parent = nullptr);
    ~Defaults() override;

    QString filePath() const;
    bool contains(const QString &key) const;

    // A stored bool, or the strings "true"/"false" that the INI format gives back; anything
    // else (missing, a number, another string) gives `fallback`.
    bool boolValue(const QString &key, bool fallback) const;
    // A stored whole number (or its decimal text); anything else gives `fallback`.
    qint64 intValue(const QString &key, qint64 fallback) const;
    // A stored string; a missing or non-text value gives `fallback`.
    QString stringValue(const QString &key, const QString &fallback = QString()) const;
    // An enumeration stored by its case name: the stored name when it is one of `names`, else
    // `fallback`.
    QString caseValue(const QString &key, const QStringList &names, const QString &fallback) const;
    // Bytes written by setData (JSON documents), read back from bytes or a string; empty when
    // missing.
    QByteArray dataValue(const QString &key) const;

    void setBool(const QString &key, bool value);
    void setInt(const QString &key, qint64 value);
    void setString(const QString &key, const QString &value);
    void setData(const QString &key, const QByteArray &value);
    void remove(const QString &key);

    // Writes pending changes to the file now (they are otherwise written soon after, and when
    // the object goes). False when the file could not be written.
    bool sync();

Q_SIGNALS:
    // Emitted after every write or removal of `key`, equal value or not.
    void changed(const QString &key);

protected:
    // Readies the file before QSettings writes the pending changes on its own.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void write(const QString &key, const QVariant &value);

    mutable QSettings m_settings;
    // Changes QSettings has yet to write.
    bool m_pending = false;
};

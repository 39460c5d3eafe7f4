/*
 * Declares the stored record of a chosen folder: how to reach it, what to call it, whether it can
 * be accessed and how its last scan went. The store reads and writes it by attribute index through
 * the schema, and other code uses the typed accessors. The getters return their fields without
 * calling fire(), so the values must be loaded before the object is handed out, not on first use.
 */
#pragma once

#include "domain/AccessState.h"
#include "domain/PersistentModel.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// A folder the user chose for the library.
class FolderRoot final : public PersistentModel
{
public:
    // The values are indexes into modelSchema().attributes, so `id` stays first and the order must
    // match the schema.
    enum Attribute {
        idAttribute,
        bookmarkDataAttribute,
        displayNameAttribute,
        lastKnownPathAttribute,
        accessStateRawAttribute,
        lastCompletedScanAtAttribute,
        lastScanErrorAttribute,
        lastScanGenerationAttribute,
    };

    FolderRoot(const QUuid &id, const QByteArray &bookmarkData, const QString &displayName,
               const QString &lastKnownPath, AccessState accessState = AccessState::available);
    // Makes a new record with a fresh id; the constructor above takes an id that already exists.
    FolderRoot(const QByteArray &bookmarkData, const QString &displayName, const QString &lastKnownPath,
               AccessState accessState = AccessState::available);
    // An empty root with the given id, for the store to load.
    explicit FolderRoot(const QUuid &id);

    static const ModelSchema &modelSchema();
    const ModelSchema &schema() const override { return modelSchema(); }
    StoredValue storedValue(int index) const override;
    void loadStoredValue(int index, const StoredValue &value) override;

    QByteArray bookmarkData() const { return m_bookmarkData; }
    void setBookmarkData(const QByteArray &value) { assign(m_bookmarkData, value); }
    QString displayName() const { return m_displayName; }
    void setDisplayName(const QString &value) { assign(m_displayName, value); }
    QString lastKnownPath() const { return m_lastKnownPath; }
    void setLastKnownPath(const QString &value) { assign(m_lastKnownPath, value); }
    // The name exactly as stored, even when it matches no case; accessState() gives the typed
    // reading.
    QString accessStateRaw() const { return m_accessStateRaw; }
    void setAccessStateRaw(const QString &value) { assign(m_accessStateRaw, value); }
    std::optional<QDateTime> lastCompletedScanAt() const;
    void setLastCompletedScanAt(const std::optional<QDateTime> &value);
    std::optional<QString> lastScanError() const { return m_lastScanError; }
    void setLastScanError(const std::optional<QString> &value) { assign(m_lastScanError, value); }
    qint64 lastScanGeneration() const { return m_lastScanGeneration; }
    void setLastScanGeneration(qint64 value) { assign(m_lastScanGeneration, value); }

    // The access state; a stored name of no case reads as available.
    AccessState accessState() const;
    void setAccessState(AccessState state);

private:
    QByteArray m_bookmarkData;
    QString m_displayName;
    QString m_lastKnownPath;
    QString m_accessStateRaw;
    // Kept in the stored form, seconds since 1 January 2001, so that storing and loading need no
    // date; empty when no completed scan is recorded.
    std::optional<double> m_lastCompletedScanAt;
    std::optional<QString> m_lastScanError;
    qint64 m_lastScanGeneration = 0;
};

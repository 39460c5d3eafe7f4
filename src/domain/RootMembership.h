#pragma once

#include "domain/PersistentModel.h"

#include <QString>

// Says that a file record belongs to a folder root, with its path below the root. Also keeps
// the scan generation of its root in which the file was last seen there, so that a root's
// reconcile judges staleness by its own scans even when roots overlap.
class RootMembership final : public PersistentModel
{
public:
    enum Attribute {
        idAttribute,
        rootIDAttribute,
        fileIDAttribute,
        relativePathAttribute,
        lastSeenGenerationAttribute,
    };

    RootMembership(const QUuid &id, const QUuid &rootID, const QUuid &fileID, const QString &relativePath,
                   qint64 lastSeenGeneration = 0);
    RootMembership(const QUuid &rootID, const QUuid &fileID, const QString &relativePath);
    // An empty membership with the given id, for the store to load.
    explicit RootMembership(const QUuid &id);

    static const ModelSchema &modelSchema();
    const ModelSchema &schema() const override { return modelSchema(); }
    StoredValue storedValue(int index) const override;
    void loadStoredValue(int index, const StoredValue &value) override;

    QUuid rootID() const { return m_rootID; }
    void setRootID(const QUuid &value) { assign(m_rootID, value); }
    QUuid fileID() const { return m_fileID; }
    void setFileID(const QUuid &value) { assign(m_fileID, value); }
    QString relativePath() const { return m_relativePath; }
    void setRelativePath(const QString &value) { assign(m_relativePath, value); }
    qint64 lastSeenGeneration() const { return m_lastSeenGeneration; }
    void setLastSeenGeneration(qint64 value) { assign(m_lastSeenGeneration, value); }

private:
    QUuid m_rootID;
    QUuid m_fileID;
    QString m_relativePath;
    qint64 m_lastSeenGeneration = 0;
};

#pragma once

#include "domain/AvailabilityState.h"
#include "domain/FileCategory.h"
#include "domain/PersistentModel.h"
#include "domain/TimeOrderedUuid.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

// One indexed file, found again by its absolute path. Dates are kept as seconds since
// 1 January 2001 so that sub-millisecond precision survives a round trip through the store.
class FileRecord final : public PersistentModel
{
public:
    enum Attribute {
        idAttribute,
        normalizedPathAttribute,
        resourceIdentifierAttribute,
        volumeIdentifierAttribute,
        displayNameAttribute,
        pathExtensionAttribute,
        contentTypeIdentifierAttribute,
        categoryRawAttribute,
        byteSizeAttribute,
        createdAtAttribute,
        modifiedAtAttribute,
        availabilityRawAttribute,
        lastSeenGenerationAttribute,
        downloadSourceAttribute,
        ocrTextAttribute,
        isScreenshotAttribute,
        lastUsedAtAttribute,
        downloadAgentAttribute,
    };

    // Every attribute of a new record, in declaration order, with its default.
    struct Values
    {
        QUuid id = TimeOrderedUuid::create();
        QString normalizedPath;
        std::optional<QString> resourceIdentifier;
        std::optional<QString> volumeIdentifier;
        QString displayName;
        QString pathExtension;
        QString contentTypeIdentifier;
        FileCategory category = FileCategory::documents;
        qint64 byteSize = 0;
        QDateTime createdAt;
        QDateTime modifiedAt;
        AvailabilityState availability = AvailabilityState::available;
        qint64 lastSeenGeneration = 0;
        std::optional<QString> downloadSource;
        std::optional<QString> ocrText;
        bool isScreenshot = false;
        std::optional<QDateTime> lastUsedAt;
        std::optional<QString> downloadAgent;
    };

    explicit FileRecord(const Values &values);
    // An empty record with the given id, for the store to load.
    explicit FileRecord(const QUuid &id);

    static const ModelSchema &modelSchema();
    const ModelSchema &schema() const override { return modelSchema(); }
    StoredValue storedValue(int index) const override;
    void loadStoredValue(int index, const StoredValue &value) override;

    QString normalizedPath() const
    {
        fire();
        return m_normalizedPath;
    }
    void setNormalizedPath(const QString &value) { assign(m_normalizedPath, value); }
    std::optional<QString> resourceIdentifier() const
    {
        fire();
        return m_resourceIdentifier;
    }
    void setResourceIdentifier(const std::optional<QString> &value) { assign(m_resourceIdentifier, value); }
    std::optional<QString> volumeIdentifier() const
    {
        fire();
        return m_volumeIdentifier;
    }
    void setVolumeIdentifier(const std::optional<QString> &value) { assign(m_volumeIdentifier, value); }
    QString displayName() const
    {
        fire();
        return m_displayName;
    }
    void setDisplayName(const QString &value) { assign(m_displayName, value); }
    QString pathExtension() const
    {
        fire();
        return m_pathExtension;
    }
    void setPathExtension(const QString &value) { assign(m_pathExtension, value); }
    QString contentTypeIdentifier() const
    {
        fire();
        return m_contentTypeIdentifier;
    }
    void setContentTypeIdentifier(const QString &value) { assign(m_contentTypeIdentifier, value); }
    QString categoryRaw() const
    {
        fire();
        return m_categoryRaw;
    }
    void setCategoryRaw(const QString &value) { assign(m_categoryRaw, value); }
    qint64 byteSize() const
    {
        fire();
        return m_byteSize;
    }
    void setByteSize(qint64 value) { assign(m_byteSize, value); }
    QDateTime createdAt() const;
    void setCreatedAt(const QDateTime &value);
    QDateTime modifiedAt() const;
    void setModifiedAt(const QDateTime &value);
    // The modification date as stored, with sub-millisecond precision.
    double modifiedAtSeconds() const
    {
        fire();
        return m_modifiedAt;
    }
    void setModifiedAtSeconds(double value) { assign(m_modifiedAt, value); }
    double createdAtSeconds() const
    {
        fire();
        return m_createdAt;
    }
    void setCreatedAtSeconds(double value) { assign(m_createdAt, value); }
    QString availabilityRaw() const
    {
        fire();
        return m_availabilityRaw;
    }
    void setAvailabilityRaw(const QString &value) { assign(m_availabilityRaw, value); }
    qint64 lastSeenGeneration() const
    {
        fire();
        return m_lastSeenGeneration;
    }
    void setLastSeenGeneration(qint64 value) { assign(m_lastSeenGeneration, value); }
    std::optional<QString> downloadSource() const
    {
        fire();
        return rare(&Rare::downloadSource);
    }
    void setDownloadSource(const std::optional<QString> &value) { assignRare(&Rare::downloadSource, value); }
    std::optional<QString> ocrText() const
    {
        fire();
        return rare(&Rare::ocrText);
    }
    void setOcrText(const std::optional<QString> &value) { assignRare(&Rare::ocrText, value); }
    bool isScreenshot() const
    {
        fire();
        return m_isScreenshot;
    }
    void setIsScreenshot(bool value) { assign(m_isScreenshot, value); }
    std::optional<QDateTime> lastUsedAt() const;
    void setLastUsedAt(const std::optional<QDateTime> &value);
    std::optional<double> lastUsedAtSeconds() const
    {
        fire();
        return rare(&Rare::lastUsedAt);
    }
    void setLastUsedAtSeconds(const std::optional<double> &value) { assignRare(&Rare::lastUsedAt, value); }
    std::optional<QString> downloadAgent() const
    {
        fire();
        return rare(&Rare::downloadAgent);
    }
    void setDownloadAgent(const std::optional<QString> &value) { assignRare(&Rare::downloadAgent, value); }

    // The category; a stored name of no case reads as documents.
    FileCategory category() const;
    void setCategory(FileCategory category);
    // The availability; a stored name of no case reads as available.
    AvailabilityState availability() const;
    void setAvailability(AvailabilityState state);
    // The MIME type named by contentTypeIdentifier, or the generic type when it is unknown.
    QString contentType() const;
    // The type's description, else the extension in upper case (possibly empty).
    QString kindLabel() const;
    // lastUsedAt when set, else modifiedAt.
    QDateTime lastTouchedAt() const;

private:
    // The values that few records have. They are kept apart, and only by the records that have
    // any: every other record, and every fault, is a third smaller without them, which counts in
    // a result list of ten thousand records.
    struct Rare
    {
        std::optional<QString> downloadSource;
        std::optional<QString> ocrText;
        std::optional<double> lastUsedAt;
        std::optional<QString> downloadAgent;
    };

    template <typename T>
    const std::optional<T> &rare(std::optional<T> Rare::*field) const
    {
        static const std::optional<T> none;
        return m_rare ? (*m_rare).*field : none;
    }
    // Gives a rare value without notifying anyone; a record without rare values is given none
    // without taking room for them.
    template <typename T>
    void loadRare(std::optional<T> Rare::*field, std::optional<T> value)
    {
        if (!value && !m_rare)
            return;
        if (!m_rare)
            m_rare = std::make_unique<Rare>();
        (*m_rare).*field = std::move(value);
    }
    // assign() for a rare value.
    template <typename T>
    void assignRare(std::optional<T> Rare::*field, const std::optional<T> &value)
    {
        fire();
        if (rare(field) == value)
            return;
        loadRare(field, value);
        didChange();
    }

    // First, where it fits into the end of the base class.
    bool m_isScreenshot = false;
    QString m_normalizedPath;
    std::optional<QString> m_resourceIdentifier;
    std::optional<QString> m_volumeIdentifier;
    QString m_displayName;
    QString m_pathExtension;
    QString m_contentTypeIdentifier;
    QString m_categoryRaw;
    qint64 m_byteSize = 0;
    double m_createdAt = 0;
    double m_modifiedAt = 0;
    QString m_availabilityRaw;
    qint64 m_lastSeenGeneration = 0;
    std::unique_ptr<Rare> m_rare; // none while the record has no rare value
};

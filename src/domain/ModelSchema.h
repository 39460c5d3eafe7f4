#pragma once

#include <QList>
#include <QString>

// How one attribute of a persisted model is kept in its table.
enum class AttributeType {
    uuid,    // TEXT, upper-case UUID
    text,    // TEXT
    integer, // INTEGER
    real,    // REAL
    date,    // REAL, seconds since 1 January 2001
    boolean, // INTEGER 0 or 1
    bytes,   // BLOB
};

struct AttributeInfo
{
    QString name;
    AttributeType type;
    bool optional = false;
};

// The table of one persisted model type. Attribute 0 is always `id`.
struct ModelSchema
{
    QString entityName;
    QList<AttributeInfo> attributes;

    int attributeIndex(const QString &name) const
    {
        for (int i = 0; i < attributes.size(); ++i) {
            if (attributes[i].name == name)
                return i;
        }
        return -1;
    }
};

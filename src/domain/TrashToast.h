#pragma once

#include <QString>
#include <QUuid>
#include <optional>

// The notice shown after files were moved to the Trash. Every notice has a fresh id, so two
// notices with the same text still differ.
struct TrashToast
{
    QUuid id;
    int count = 0;
    std::optional<QString> name;
    bool canUndo = false;

    TrashToast(int count, std::optional<QString> name, bool canUndo)
        : id(QUuid::createUuid()), count(count), name(std::move(name)), canUndo(canUndo)
    { }

    QString message() const
    {
        if (name)
            return QStringLiteral("Moved \u201C") + *name + QStringLiteral("\u201D to Trash");
        return QStringLiteral("Moved %1 items to Trash").arg(count);
    }

    bool operator==(const TrashToast &) const = default;
};

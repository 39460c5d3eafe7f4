/*
 * Turns the row signals of a model into short texts appended to one list, so that a test can
 * compare both what was signalled and in which order. The connections are made in the constructor
 * and end with the object.
 */
#pragma once

#include <QAbstractItemModel>
#include <QObject>
#include <QStringList>

// A model's row signals, in order, as text: "removed 1..2", "moved 3 to 0", "inserted 0..0",
// "changed 1..1", "reset".
class RowSignals
{
public:
    explicit RowSignals(QAbstractItemModel &model)
    {
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &m_context,
                         [this](const QModelIndex &, int first, int last) {
                             seen.append(QStringLiteral("removed %1..%2").arg(first).arg(last));
                         });
        // Only the first moved row is noted. The target is Qt's destination row, counted before
        // the move: row 0 moved below row 1 reads "moved 0 to 2".
        QObject::connect(&model, &QAbstractItemModel::rowsMoved, &m_context,
                         [this](const QModelIndex &, int first, int, const QModelIndex &, int to) {
                             seen.append(QStringLiteral("moved %1 to %2").arg(first).arg(to));
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &m_context,
                         [this](const QModelIndex &, int first, int last) {
                             seen.append(QStringLiteral("inserted %1..%2").arg(first).arg(last));
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &m_context,
                         [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                             seen.append(QStringLiteral("changed %1..%2").arg(topLeft.row()).arg(bottomRight.row()));
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &m_context,
                         [this] { seen.append(QStringLiteral("reset")); });
    }

    QStringList seen;

private:
    // Being the receiver of the connections, it cuts them when destroyed, so the model may outlive
    // this object.
    QObject m_context;
};

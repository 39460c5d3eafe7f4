#pragma once

#include <QAbstractListModel>
#include <QPointer>

class ClipboardHistory;

// The titles of the history's clips, newest first, one row each; follows every change of the
// history's clips.
class ClipboardTitleModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit ClipboardTitleModel(ClipboardHistory &history, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QPointer<ClipboardHistory> m_history;
};

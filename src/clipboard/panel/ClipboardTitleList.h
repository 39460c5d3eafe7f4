#pragma once

#include <QWidget>

class ClipboardHistory;
class QListView;

// The clipboard panel's content while it has no fuller view: the clips' titles, newest first,
// on the panel's rounded card.
class ClipboardTitleList : public QWidget
{
    Q_OBJECT

public:
    static constexpr int cornerRadius = 16;

    explicit ClipboardTitleList(ClipboardHistory &history, QWidget *parent = nullptr);

    QListView *list() const { return m_list; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QListView *m_list;
};

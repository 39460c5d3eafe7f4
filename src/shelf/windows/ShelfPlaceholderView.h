#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class MultiFileDragHandle;
class QLabel;
class QToolButton;
class ShelfStore;

// A shelf panel's content until the shelf's own views take its place: a dark rounded card
// with the shelf's name, its item count (kept up to date) and the latest notice, and a close
// button.
class ShelfPlaceholderView : public QWidget
{
    Q_OBJECT

public:
    ShelfPlaceholderView(ShelfStore &shelf, std::function<void()> close, QWidget *parent = nullptr);

    // "Empty", "1 item", "N items".
    static QString countText(qsizetype count);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    QPointer<ShelfStore> m_shelf;
    QLabel *m_name = nullptr;
    MultiFileDragHandle *m_pile = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_notice = nullptr;
    QToolButton *m_close = nullptr;
};

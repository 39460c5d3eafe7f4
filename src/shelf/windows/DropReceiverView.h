#pragma once

#include "shelf/model/ShelfItem.h"

#include <QList>
#include <QWidget>

#include <functional>

class QMimeData;

// A surface that takes drops of files, links, text and PNG or TIFF images. It tells when a drag
// comes over it and when it leaves or drops; a drop is read into shelf items, and one that
// gives none is refused. Whatever it shows is embedded in it.
class DropReceiverView : public QWidget
{
    Q_OBJECT

public:
    explicit DropReceiverView(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // Called with the items of a drop that gave at least one.
    std::function<void(const QList<ShelfItem> &)> onDrop;
    // Called with true when a drag comes over the view, with false when it leaves or drops.
    std::function<void(bool)> onTargetChange;

    // Adds `content` so that it fills the view and resizes with it.
    void embed(QWidget *content);

    // Whether a drag carries something of a kind the view takes.
    static bool offersKnownType(const QMimeData &data);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setTargeted(bool targeted);
};

#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class QMimeData;
class QPixmap;

// Hands all of a shelf's files to another application in one drag, under a fanned stack of
// their icons, while a plain click on the same area runs a click action. It wraps a label
// widget, which never takes the pointer itself. One press starts at most one drag, once the
// pointer moved the platform's drag distance; a release that ended no drag is a click. Without
// URLs nothing is ever dragged and every release clicks. Drags offer copying only, so that no
// receiver moves a file off the shelf.
class MultiFileDragHandle : public QWidget
{
    Q_OBJECT

public:
    // Runs one drag of `data` (taking it) with `image` under the pointer at `hotSpot`.
    using DragStarter = std::function<void(QMimeData *data, const QPixmap &image, const QPoint &hotSpot)>;

    static constexpr int kIconSize = 48;
    static constexpr int kFanStep = 6;
    static constexpr int kFanSteps = 4;

    explicit MultiFileDragHandle(QWidget *label = nullptr, QWidget *parent = nullptr);
    ~MultiFileDragHandle() override;

    // Shows `label` filling the handle, in place of (and deleting) the previous one.
    void setLabel(QWidget *label);
    QWidget *label() const { return m_label.data(); }

    const QList<QUrl> &urls() const { return m_urls; }
    void setUrls(const QList<QUrl> &urls) { m_urls = urls; }
    void setOnClick(std::function<void()> onClick) { m_onClick = std::move(onClick); }
    // Replaces the system drag (QDrag, copy only); tests count the drags with it.
    void setDragStarter(DragStarter starter) { m_starter = std::move(starter); }

    // What a drag carries: every URL, in order, as text/uri-list.
    static std::unique_ptr<QMimeData> mimeData(const QList<QUrl> &urls);
    // The offset of each of `count` icons from the first: min(i, 4) × 6 right and down.
    static QList<QPoint> iconOffsets(int count);
    // The icons of the files, 48 × 48 each at their offsets, painted into one image; the
    // hot spot is the centre of the first icon.
    static QPixmap fanImage(const QList<QUrl> &urls, qreal devicePixelRatio, QPoint *hotSpot);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void startDrag();

    QPointer<QWidget> m_label;
    QList<QUrl> m_urls;
    std::function<void()> m_onClick;
    DragStarter m_starter;
    QPoint m_pressedAt;
    bool m_pressed = false;
    bool m_didDrag = false;
};

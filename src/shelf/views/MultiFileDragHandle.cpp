/*
 * Lets several files be dragged out together from one handle, or clicked. The mouse handlers tell
 * the two apart: a press arms the handle, enough movement starts one drag with a fanned icon
 * image, and a release without a drag counts as a click. The drag itself goes through m_starter,
 * which by default runs a system drag.
 */
#include "shelf/views/MultiFileDragHandle.h"

#include "platform/desktop/FileIcons.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>

namespace {

void systemDrag(QWidget *source, QMimeData *data, const QPixmap &image, const QPoint &hotSpot)
{
    // The drag takes ownership of the data, and Qt disposes of the drag object itself. Copy is the
    // only action offered, so a target cannot ask for a move.
    auto *drag = new QDrag(source);
    drag->setMimeData(data);
    drag->setPixmap(image);
    drag->setHotSpot(hotSpot);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

} // namespace

MultiFileDragHandle::MultiFileDragHandle(QWidget *label, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("multiFileDragHandle"));
    setCursor(Qt::OpenHandCursor);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setLabel(label);
    m_starter = [this](QMimeData *data, const QPixmap &image, const QPoint &hotSpot) {
        systemDrag(this, data, image, hotSpot);
    };
}

MultiFileDragHandle::~MultiFileDragHandle() = default;

void MultiFileDragHandle::setLabel(QWidget *label)
{
    // Without this return, setting the current label again would delete it and then go on using
    // it.
    if (m_label == label)
        return;
    delete m_label.data();
    m_label = label;
    if (!label)
        return;
    // Every press on the handle's area is the handle's.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout()->addWidget(label);
}

std::unique_ptr<QMimeData> MultiFileDragHandle::mimeData(const QList<QUrl> &urls)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

QList<QPoint> MultiFileDragHandle::iconOffsets(int count)
{
    QList<QPoint> offsets;
    for (int i = 0; i < count; ++i) {
        // The step stops growing at kFanSteps, so further icons share one offset and a long list
        // does not enlarge the image.
        const int o = std::min(i, kFanSteps) * kFanStep;
        offsets.append(QPoint(o, o));
    }
    return offsets;
}

QPixmap MultiFileDragHandle::fanImage(const QList<QUrl> &urls, qreal devicePixelRatio, QPoint *hotSpot)
{
    const QList<QPoint> offsets = iconOffsets(int(urls.size()));
    // Offsets never decrease, so the last one is the largest and gives the extra room needed; an
    // empty list needs none.
    const int spread = offsets.isEmpty() ? 0 : offsets.last().x();
    const QSize size(kIconSize + spread, kIconSize + spread);
    // Allocated in device pixels but painted in logical units: at ratio 2 the pixmap has twice the
    // pixels each way while the offsets stay the same.
    QPixmap image(size * devicePixelRatio);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QMimeDatabase types;
    // The first icon on top: the later ones are painted first.
    for (qsizetype i = urls.size() - 1; i >= 0; --i) {
        const QString path = urls.at(i).toLocalFile();
        const QIcon icon = FileIcons::icon(types.mimeTypeForFile(path).name());
        icon.paint(&painter, QRect(offsets.at(i), QSize(kIconSize, kIconSize)));
    }
    if (hotSpot)
        *hotSpot = QPoint(kIconSize / 2, kIconSize / 2);
    return image;
}

void MultiFileDragHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_didDrag = false;
    m_pressedAt = event->position().toPoint();
    event->accept();
}

void MultiFileDragHandle::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    // Without files no drag begins, so the press can still end as a click however far the pointer
    // moves.
    if (!m_pressed || m_didDrag || m_urls.isEmpty())
        return;
    // Sums both axes: with a start distance of 10, a move of 6 across and 4 down is enough.
    if ((event->position().toPoint() - m_pressedAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // Set before the drag runs, so moves delivered during it cannot start another and a later
    // release is not taken for a click.
    m_didDrag = true;
    startDrag();
}

void MultiFileDragHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    m_pressed = false;
    if (!m_didDrag && m_onClick)
        m_onClick();
}

void MultiFileDragHandle::startDrag()
{
    QPoint hotSpot;
    const QPixmap image = fanImage(m_urls, devicePixelRatioF(), &hotSpot);
    // The drag runs its own event loop; the handle may be gone by its end.
    const QPointer<MultiFileDragHandle> self(this);
    // release() hands the data's ownership to the starter.
    m_starter(mimeData(m_urls).release(), image, hotSpot);
    // The drag may swallow the button's release, so the press is ended here.
    if (self)
        m_pressed = false;
}

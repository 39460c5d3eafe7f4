#include "shelf/views/FannedStack.h"

#include "preview/ThumbnailService.h"
#include "shelf/views/FannedStackAccessible.h"
#include "shelf/views/ShelfStyle.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

// Seconds from 1970 to the start of 2001, the epoch of the thumbnail keys' dates.
constexpr qint64 kSecondsTo2001 = 978307200;

} // namespace

FannedStack::FannedStack(ThumbnailService *thumbnails, QWidget *parent) : QWidget(parent), m_thumbnails(thumbnails)
{
    FannedStackAccessible::install();
    setObjectName(QStringLiteral("fannedStack"));
    setFixedSize(ShelfStyle::stackSize);
}

FannedStack::~FannedStack() = default;

FannedStack::Placement FannedStack::placement(int index, int count)
{
    static constexpr qreal turns[] = {0, 7, -7};
    Placement placement;
    placement.degrees = count < 2 ? 0 : turns[std::clamp(index, 0, 2)];
    placement.offset = QPointF(7.0 * index - 3.5 * (count - 1), -3.0 * index);
    return placement;
}

void FannedStack::setItems(const QList<ShelfItem> &all)
{
    const QList<ShelfItem> shown = all.mid(std::max<qsizetype>(0, all.size() - kMaxCards));
    std::vector<std::unique_ptr<StackCard>> cards;
    QList<ShelfItem> fresh;
    for (const ShelfItem &item : shown) {
        const auto kept = std::find_if(m_cards.begin(), m_cards.end(),
                                       [&item](const auto &card) { return card && card->item() == item; });
        if (kept != m_cards.end()) {
            cards.push_back(std::move(*kept));
        } else {
            cards.push_back(std::make_unique<StackCard>(item));
            fresh.append(item);
        }
    }
    m_cards = std::move(cards);
    update();
    if (!m_thumbnails)
        return;
    // Asked for on the next turn of the event loop, once what changed the pile has finished
    // and the pile with its icons is on screen; a card gone by then asks for nothing.
    const QPointer<FannedStack> self(this);
    QTimer::singleShot(0, this, [self, fresh] {
        for (const ShelfItem &item : fresh) {
            if (self && item.content.kind == ShelfItem::Content::Kind::file && self->card(item.id))
                self->loadThumbnail(item);
        }
    });
}

QList<ShelfItem> FannedStack::items() const
{
    QList<ShelfItem> list;
    for (const auto &card : m_cards)
        list.append(card->item());
    return list;
}

const StackCard *FannedStack::card(const QUuid &id) const
{
    for (const auto &card : m_cards) {
        if (card->item().id == id)
            return card.get();
    }
    return nullptr;
}

QCoro::Task<> FannedStack::loadThumbnail(ShelfItem item)
{
    const QPointer<FannedStack> self(this);
    const QString path = item.filePath();
    const QFileInfo info(path);
    const double modified = info.exists() ? double(info.lastModified().toSecsSinceEpoch() - kSecondsTo2001) : 0;
    const std::optional<QImage> image =
        co_await m_thumbnails->image(path, kThumbnailSize, item.id, info.exists() ? info.size() : 0, modified);
    if (!self)
        co_return;
    // A picture for an item that left the pile (or came back as another card) is dropped.
    for (const auto &card : self->m_cards) {
        if (card->item() == item) {
            card->setThumbnail(image);
            self->update();
            break;
        }
    }
}

void FannedStack::paintEvent(QPaintEvent *)
{
    if (m_cards.empty())
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const qreal ratio = devicePixelRatioF();
    const int count = int(m_cards.size());
    const QPointF middle = QRectF(rect()).center();
    // The newest at the back, the oldest in front.
    for (int i = count - 1; i >= 0; --i) {
        const Placement place = placement(i, count);
        painter.save();
        painter.translate(middle + place.offset);
        painter.rotate(place.degrees);
        m_cards[size_t(i)]->paint(painter, ratio);
        painter.restore();
    }
}

/*
 * Shows the last few items of a list as a pile of turned, overlapping cards and animates changes
 * to it. setItems() either swaps changed cards in place or, when the ids or their order differ,
 * has relay() build a new pile. Each card carries a start, a target and a current look; the
 * animation moves only the current one, and painting reads nothing else of the three. Removed
 * cards live on in m_leaving until the motion ends. Thumbnails arrive later through
 * loadThumbnail(), which matches them to cards by item.
 */
#include "shelf/views/FannedStack.h"

#include "preview/ThumbnailService.h"
#include "shelf/views/FannedStackAccessible.h"
#include "shelf/views/ShelfStyle.h"
#include "views/common/ClockAnimation.h"
#include "views/common/MotionSettings.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

// Seconds from 1970 to the start of 2001, the epoch of the thumbnail keys' dates.
constexpr qint64 kSecondsTo2001 = 978307200;

FannedStack::Look lookBetween(const FannedStack::Look &from, const FannedStack::Look &to, qreal progress)
{
    // Only the opacity is clamped: a progress beyond 1 may carry position, turn and scale past
    // their targets, but would give an opacity outside 0 to 1.
    return {MotionCurve::between(from.degrees, to.degrees, progress),
            QPointF(MotionCurve::between(from.offset.x(), to.offset.x(), progress), MotionCurve::between(from.offset.y(), to.offset.y(), progress)),
            MotionCurve::between(from.scale, to.scale, progress), std::clamp(MotionCurve::between(from.opacity, to.opacity, progress), 0.0, 1.0)};
}

FannedStack::Look restingLook(int index, int count)
{
    const FannedStack::Placement place = FannedStack::placement(index, count);
    return {place.degrees, place.offset, 1, 1};
}

} // namespace

FannedStack::FannedStack(ThumbnailService *thumbnails, Clock *clock, QWidget *parent)
    : QWidget(parent), m_thumbnails(thumbnails)
{
    FannedStackAccessible::install();
    setObjectName(QStringLiteral("fannedStack"));
    setFixedSize(ShelfStyle::stackSize);
    // Without a clock m_motion stays null, and each change of the pile is applied at once.
    if (clock)
        m_motion = std::make_unique<ClockAnimation>(*clock);
}

FannedStack::~FannedStack() = default;

FannedStack::Placement FannedStack::placement(int index, int count)
{
    static constexpr qreal turns[] = {0, 7, -7};
    Placement placement;
    // Three cards get offsets (-7, 0), (0, -3) and (7, -6) with turns of 0, 7 and -7 degrees. The
    // term in `count` centres the row about x = 0, and a lone card lies straight in the middle.
    placement.degrees = count < 2 ? 0 : turns[std::clamp(index, 0, 2)];
    placement.offset = QPointF(7.0 * index - 3.5 * (count - 1), -3.0 * index);
    return placement;
}

void FannedStack::setItems(const ShelfItems &all)
{
    // Keeps the end of the list, at most kMaxCards items; the lower bound of 0 serves shorter
    // lists.
    const QList<ShelfItem> shown = all.mid(std::max<qsizetype>(0, all.size() - kMaxCards));
    const int count = int(shown.size());
    QList<ShelfItem> fresh;
    QList<QUuid> ids;
    for (const ShelfItem &item : shown)
        ids.append(item.id);
    QList<QUuid> before;
    for (const Shown &card : m_cards)
        before.append(card.card->item().id);
    if (ids == before) {
        // The same cards in the same places: a changed item only gets a new picture.
        for (int index = 0; index < count; ++index) {
            Shown &card = m_cards[size_t(index)];
            if (!(card.card->item() == shown[index])) {
                // Only the card is replaced and its three looks stay, so a motion under way
                // carries on with the new picture.
                card.card = std::make_unique<StackCard>(shown[index]);
                fresh.append(shown[index]);
            }
        }
        update();
    } else {
        relay(shown, fresh);
    }
    if (!m_thumbnails)
        return;
    // Asked for on the next turn of the event loop, once what changed the pile has finished
    // and the pile with its icons is on screen; a card gone by then asks for nothing.
    const QPointer<FannedStack> self(this);
    // `fresh` is captured by value because the local list is gone when the timer fires. With
    // `this` as context, the call is dropped if the widget is destroyed first.
    QTimer::singleShot(0, this, [self, fresh] {
        for (const ShelfItem &item : fresh) {
            if (self && item.content.kind == ShelfItem::Content::Kind::file && self->card(item.id))
                self->loadThumbnail(item);
        }
    });
}

void FannedStack::relay(const QList<ShelfItem> &shown, QList<ShelfItem> &fresh)
{
    const int count = int(shown.size());
    // Off screen, or without a clock, the pile takes its new look at once.
    const bool moving = m_motion && isVisible();
    const bool reduced = MotionSettings::reduced();
    std::vector<Shown> cards;
    for (int index = 0; index < count; ++index) {
        const ShelfItem &item = shown[index];
        // The place depends on the count too, so cards that stay also move: the first goes from x
        // = 0 to -3.5 when a second joins it.
        const Look rest = restingLook(index, count);
        // Cards are known by their item's id; a changed item gets a new card in the same place.
        const auto kept = std::find_if(m_cards.begin(), m_cards.end(), [&item](const Shown &card) {
            return card.card && card.card->item().id == item.id;
        });
        if (kept != m_cards.end()) {
            Shown card = std::move(*kept);
            if (!(card.card->item() == item)) {
                card.card = std::make_unique<StackCard>(item);
                fresh.append(item);
            }
            // Starting from the current look lets a change made in mid-motion continue without a
            // jump. With reduced motion, kept cards go straight to their places.
            card.from = reduced ? rest : card.now;
            card.to = rest;
            cards.push_back(std::move(card));
            continue;
        }
        // A new card starts invisible at its final place; without reduced motion it also starts at
        // kEntranceScale.
        Look entering = rest;
        entering.opacity = 0;
        if (!reduced)
            entering.scale = kEntranceScale;
        cards.push_back({std::make_unique<StackCard>(item), entering, rest, entering});
        fresh.append(item);
    }
    // What is left of the old pile fades out where it lies.
    std::vector<Shown> leaving;
    if (moving) {
        // Cards already fading are taken along, starting again from their present opacity, so a
        // second change doesn't make them vanish. When nothing moves, both old groups are simply
        // dropped.
        for (auto *old : {&m_leaving, &m_cards}) {
            for (Shown &card : *old) {
                if (!card.card)
                    continue;
                card.from = card.now;
                card.to = card.now;
                card.to.opacity = 0;
                leaving.push_back(std::move(card));
            }
        }
    }
    // This replaces the old pile and its moved-out entries, so from here on each entry holds a
    // card, as items(), card() and look() require.
    m_cards = std::move(cards);
    m_leaving = std::move(leaving);
    const auto step = [this](qreal progress) {
        for (auto *cards : {&m_cards, &m_leaving}) {
            for (Shown &card : *cards)
                card.now = lookBetween(card.from, card.to, progress);
        }
        update();
    };
    const auto done = [this] {
        m_leaving.clear();
        for (Shown &card : m_cards)
            card.now = card.from = card.to;
        update();
    };
    if (!moving) {
        // An earlier motion must stop before done() settles the looks, or its next step would
        // overwrite them from its own progress.
        if (m_motion)
            m_motion->stop();
        done();
        return;
    }
    m_motion->start(reduced ? MotionCurve::reducedFade() : MotionCurve::spring(0.35, 0.7), step, done);
}

QList<ShelfItem> FannedStack::items() const
{
    QList<ShelfItem> list;
    for (const Shown &card : m_cards)
        list.append(card.card->item());
    return list;
}

QList<ShelfItem> FannedStack::leaving() const
{
    QList<ShelfItem> list;
    for (const Shown &card : m_leaving)
        list.append(card.card->item());
    return list;
}

bool FannedStack::isMoving() const
{
    // Covers the fading cards as well, since one animation drives both groups.
    return m_motion && m_motion->isRunning();
}

const StackCard *FannedStack::card(const QUuid &id) const
{
    for (const Shown &card : m_cards) {
        if (card.card->item().id == id)
            return card.card.get();
    }
    return nullptr;
}

std::optional<FannedStack::Look> FannedStack::look(const QUuid &id) const
{
    // The pile is searched first: an item that was removed and added again can have a fading card
    // and a new one, and the new one's look is wanted.
    for (const auto *cards : {&m_cards, &m_leaving}) {
        for (const Shown &card : *cards) {
            if (card.card->item().id == id)
                return card.now;
        }
    }
    return std::nullopt;
}

// The item is taken by value so that the coroutine keeps its own copy while suspended; the list it
// came from may be gone by then.
QCoro::Task<> FannedStack::loadThumbnail(ShelfItem item)
{
    const QPointer<FannedStack> self(this);
    const QString path = item.filePath();
    const QFileInfo info(path);
    // Whole seconds counted from 2001: a Unix time of 1000000000 becomes 21692800. A missing file
    // is asked for with size 0 and date 0.
    const double modified = info.exists() ? double(info.lastModified().toSecsSinceEpoch() - kSecondsTo2001) : 0;
    const std::optional<QImage> image =
        co_await m_thumbnails->image(path, kThumbnailSize, item.id, info.exists() ? info.size() : 0, modified);
    // The widget may be destroyed during the wait, so the weak pointer is tested before any member
    // is used.
    if (!self)
        co_return;
    // A picture for an item that left the pile (or came back as another card) is dropped.
    for (const Shown &card : self->m_cards) {
        // The whole item is compared, not just its id, so a picture of an earlier state never
        // lands on the card of a changed item.
        if (card.card->item() == item) {
            card.card->setThumbnail(image);
            self->update();
            break;
        }
    }
}

void FannedStack::paintEvent(QPaintEvent *)
{
    if (m_cards.empty() && m_leaving.empty())
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const qreal ratio = devicePixelRatioF();
    // The newest at the back, the oldest in front; a card going lies over them as it fades.
    for (auto card = m_cards.rbegin(); card != m_cards.rend(); ++card)
        paintCard(painter, *card, ratio);
    for (Shown &card : m_leaving)
        paintCard(painter, card, ratio);
}

void FannedStack::paintCard(QPainter &painter, Shown &shown, qreal ratio) const
{
    const Look &look = shown.now;
    if (look.opacity <= 0)
        return;
    painter.save();
    painter.setOpacity(look.opacity);
    // The order matters: the origin moves to the card's place first, so turning and scaling act
    // about that point and don't swing or stretch the offset. The save and restore keep one card's
    // transform and opacity from the next.
    painter.translate(QRectF(rect()).center() + look.offset);
    painter.rotate(look.degrees);
    painter.scale(look.scale, look.scale);
    shown.card->paint(painter, ratio);
    painter.restore();
}

#pragma once

#include "shelf/model/ShelfItem.h"
#include "shelf/model/ShelfItems.h"
#include "shelf/views/StackCard.h"

#include <QCoro/QCoroTask>
#include <QPointF>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class Clock;
class ClockAnimation;
class ThumbnailService;

// The compact card's pile: up to three cards, the oldest in front, fanned by small turns and
// offsets. Files ask the thumbnail service for their picture once per card; a picture that
// arrives for an item no longer in the pile is dropped. Without a service files keep their
// type's icon.
//
// While the pile is on screen its changes move on the clock it is given (at once without one):
// a card that comes in fades in as it shrinks from 1.4 times its size, a card that goes fades
// out where it lies, and the cards that stay turn and slide to their new places, all with one
// spring (0.35 s, 0.7). With reduced motion cards only fade in and out, and the others take
// their places at once.
class FannedStack : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxCards = 3;
    // The size asked of the thumbnail service, in points: the largest a card is shown at.
    static constexpr QSizeF kThumbnailSize{104, 104};

    struct Placement
    {
        qreal degrees = 0;
        QPointF offset; // from the middle, in points; y grows downwards

        bool operator==(const Placement &other) const = default;
    };

    static constexpr qreal kEntranceScale = 1.4;

    // How a card is painted at a moment: its placement, its size (1 at rest) and its opacity.
    struct Look
    {
        qreal degrees = 0;
        QPointF offset;
        qreal scale = 1;
        qreal opacity = 1;

        bool operator==(const Look &other) const = default;
    };

    explicit FannedStack(ThumbnailService *thumbnails, Clock *clock = nullptr, QWidget *parent = nullptr);
    ~FannedStack() override;

    // Shows these items (at most the last three are kept), oldest first. Cards of items that
    // stay keep their pictures.
    void setItems(const ShelfItems &items);
    QList<ShelfItem> items() const;
    // The card of an item now in the pile.
    const StackCard *card(const QUuid &id) const;

    // Where card `index` (0 = oldest, in front) of `count` lies: turned by 0°, 7°, −7° (none when
    // alone) and moved 7·i − 3.5·(count − 1) across and 3·i up.
    static Placement placement(int index, int count);

    // How the card of `id` is painted now, also while it goes; none when it is not painted.
    std::optional<Look> look(const QUuid &id) const;
    // The items whose cards are fading out, having left the pile.
    QList<ShelfItem> leaving() const;
    bool isMoving() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Shown
    {
        std::unique_ptr<StackCard> card;
        Look from;
        Look to;
        Look now;
    };

    QCoro::Task<> loadThumbnail(ShelfItem item);
    // Moves the cards to the pile of `shown`, adding the items that get a new card to `fresh`.
    void relay(const QList<ShelfItem> &shown, QList<ShelfItem> &fresh);
    void paintCard(QPainter &painter, Shown &shown, qreal ratio) const;

    ThumbnailService *m_thumbnails;
    std::unique_ptr<ClockAnimation> m_motion;
    std::vector<Shown> m_cards;
    std::vector<Shown> m_leaving;
};

#pragma once

#include "shelf/model/ShelfItem.h"
#include "shelf/views/StackCard.h"

#include <QCoro/QCoroTask>
#include <QPointF>
#include <QWidget>

#include <memory>
#include <vector>

class ThumbnailService;

// The compact card's pile: up to three cards, the oldest in front, fanned by small turns and
// offsets. Files ask the thumbnail service for their picture once per card; a picture that
// arrives for an item no longer in the pile is dropped. Without a service files keep their
// type's icon.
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

    explicit FannedStack(ThumbnailService *thumbnails, QWidget *parent = nullptr);
    ~FannedStack() override;

    // Shows these items (at most the last three are kept), oldest first. Cards of items that
    // stay keep their pictures.
    void setItems(const QList<ShelfItem> &items);
    QList<ShelfItem> items() const;
    // The card of an item now in the pile.
    const StackCard *card(const QUuid &id) const;

    // Where card `index` (0 = oldest, in front) of `count` lies: turned by 0°, 7°, −7° (none when
    // alone) and moved 7·i − 3.5·(count − 1) across and 3·i up.
    static Placement placement(int index, int count);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> loadThumbnail(ShelfItem item);

    ThumbnailService *m_thumbnails;
    std::vector<std::unique_ptr<StackCard>> m_cards;
};

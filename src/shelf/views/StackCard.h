#pragma once

#include "shelf/model/ShelfItem.h"

#include <QImage>
#include <QPalette>
#include <QSizeF>

#include <optional>

class QPainter;

// One card of a shelf's compact pile: a file's thumbnail (its type's icon until one arrives, or
// when none can be made), or a small white note card for a link (its host) or a text. The card
// fits in 104 × 104 points and casts a soft shadow. Its picture, shadow included, is drawn once
// per thumbnail and pixel ratio and kept, so that painting the pile only places three images.
class StackCard
{
public:
    static constexpr QSizeF kMaxSize{104, 104};
    static constexpr QSizeF kNoteSize{80, 96};
    // Room kept around the content for the shadow.
    static constexpr int kShadowRoom = 10;

    explicit StackCard(ShelfItem item) : m_item(std::move(item)) { }

    const ShelfItem &item() const { return m_item; }
    const std::optional<QImage> &thumbnail() const { return m_thumbnail; }
    void setThumbnail(std::optional<QImage> thumbnail);

    // The text a note card shows: a link's host without "www." (its whole text when it has no
    // host), a text trimmed of white space at both ends; empty for files. Clipped to what a
    // card can show (ShownText::lineLength) before it is laid out.
    static QString noteText(const ShelfItem &item);
    // The symbol of a note card ("link", "text.alignleft"); empty for files.
    static QString noteSymbol(const ShelfItem &item);

    // The card's picture with its shadow, centred on its middle; `ratio` pixels per point.
    const QImage &picture(qreal ratio);
    // Draws the picture centred on the painter's origin.
    void paint(QPainter &painter, qreal ratio);

private:
    QImage render(qreal ratio) const;
    void paintContent(QPainter &painter, const QRectF &frame) const;
    void paintNote(QPainter &painter, const QRectF &frame, const QString &symbol, const QColor &tint) const;

    ShelfItem m_item;
    std::optional<QImage> m_thumbnail;
    QImage m_picture;
    qreal m_pictureRatio = 0;
};

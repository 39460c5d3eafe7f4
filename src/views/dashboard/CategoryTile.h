#pragma once

#include "domain/FileCategory.h"

#include <QAbstractButton>

class QVariantAnimation;

// One tile of the dashboard's category strip: the category's symbol in its tint, its title,
// and "<count> items · <size>", which breaks into two lines ("<count> items" over the size)
// when the tile is too narrow for one. The border strengthens and a faint shadow appears
// while the pointer is over the tile. The strip connects clicked().
class CategoryTile : public QAbstractButton
{
    Q_OBJECT

public:
    CategoryTile(FileCategory category, qint64 count, qint64 byteSize, QWidget *parent = nullptr);

    FileCategory category() const { return m_category; }
    qint64 count() const { return m_count; }
    qint64 byteSize() const { return m_byteSize; }
    bool hovering() const { return m_hovering; }

    // "12,345 items" and the size text, and the one-line form joining them with " · ".
    QString countText() const;
    QString sizeText() const;
    QString countLine() const;
    // Whether the count line needs two lines at the tile's current width.
    bool countLineWraps() const { return countLineWrapsAt(width()); }
    bool countLineWrapsAt(int tileWidth) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    static constexpr int kPaddingH = 16;
    static constexpr int kPaddingV = 14;
    static constexpr int kSymbolFrame = 32;
    static constexpr int kSymbolPoints = 26;
    static constexpr int kSpacing = 12;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int textWidthAt(int tileWidth) const;
    void setHovering(bool hovering);
    void updateShadow();

    FileCategory m_category;
    qint64 m_count;
    qint64 m_byteSize;
    bool m_hovering = false;
    qreal m_hoverAmount = 0; // 0 at rest, 1 hovered; animated between
    QVariantAnimation *m_fade = nullptr;
};

#pragma once

#include <QLayout>
#include <QList>

#include <optional>

// Lays its widgets out in rows of equal columns: as many columns of at least the minimum width
// as fit across, each item as wide as its column (up to the maximum width, when there is one,
// placed in its column by the item alignment). Every item of a row gets the row's height, the
// tallest item's height at that width.
class AdaptiveGridLayout : public QLayout
{
public:
    struct Columns
    {
        int count = 1;
        qreal cellWidth = 0; // the width of one column
        qreal itemWidth = 0; // the width of an item in it

        bool operator==(const Columns &) const = default;
    };

    // The columns of GridColumns with no maximum: n = max(1, floor((W + s) / (min + s))) cells,
    // each (W − s(n − 1)) / n wide; the item as wide as the cell up to `maximum`.
    static Columns columns(int width, int minimum, std::optional<int> maximum, int spacing);

    AdaptiveGridLayout(int minimumItemWidth, std::optional<int> maximumItemWidth, int columnSpacing, int rowSpacing,
                       Qt::Alignment itemAlignment, QWidget *parent = nullptr);
    ~AdaptiveGridLayout() override;

    // With fewer items than would fit across, whether they share the whole row (else each
    // takes one column's width). Off by default.
    void setSpreadsItems(bool spreads) { m_spreadsItems = spreads; }

    // The columns at the layout's current width.
    Columns currentColumns() const;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in `rect` (when `apply`) and returns the height used.
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_minimumItemWidth;
    std::optional<int> m_maximumItemWidth;
    int m_columnSpacing;
    int m_rowSpacing;
    Qt::Alignment m_itemAlignment;
    bool m_spreadsItems = false;
};

// The wrapping layout of the tag chips: how it measures rows of items and where it puts them.

#include "clipboard/views/FlowLayout.h"
#include "support/QtPrinters.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct WalkCase
{
    const char *name;
    int width; // negative: no width proposed
    QList<QSize> sizes;
    int spacing;
    QSize measured;
    QList<QPoint> corners; // placed within (0, 0, width, …)
};

const QList<WalkCase> walkCases{
    {"nothing", 100, {}, 4, {100, 0}, {}},
    {"nothing, no width", -1, {}, 4, {0, 0}, {}},
    // Without a width every item stays on one row: the widths plus one spacing per item.
    {"one row when no width", -1, {{30, 10}, {50, 12}, {20, 8}}, 4, {112, 12}, {}},
    {"fits one row", 200, {{30, 10}, {50, 12}}, 4, {200, 12}, {{0, 0}, {34, 0}}},
    // 30 + 4 + 66 ends exactly at 100 and stays.
    {"ends exactly at the edge", 100, {{30, 10}, {66, 10}}, 4, {100, 10}, {{0, 0}, {34, 0}}},
    {"one past the edge wraps", 100, {{30, 10}, {67, 10}}, 4, {100, 24}, {{0, 0}, {0, 14}}},
    // A row is as tall as its tallest item; rows are `spacing` apart.
    {"rows of mixed heights", 60, {{25, 10}, {25, 18}, {40, 12}, {10, 6}}, 5, {60, 35}, {{0, 0}, {30, 0}, {0, 23}, {45, 23}}},
    // Wider than the row: alone on its own row, sticking out; the next starts a new row.
    {"too wide for any row", 50, {{20, 10}, {80, 10}, {20, 10}}, 4, {50, 38}, {{0, 0}, {0, 14}, {0, 28}}},
    {"first item too wide", 50, {{80, 10}, {20, 10}}, 4, {50, 24}, {{0, 0}, {0, 14}}},
};

// A widget that would be `ideal` wide but can do with less, as a tag chip can.
class Shrinkable : public QWidget
{
public:
    Shrinkable(QSize ideal, int minimumWidth, QWidget *parent)
        : QWidget(parent), m_ideal(ideal), m_minimumWidth(minimumWidth)
    {
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return m_ideal; }
    QSize minimumSizeHint() const override { return {m_minimumWidth, m_ideal.height()}; }

private:
    QSize m_ideal;
    int m_minimumWidth;
};

} // namespace

TEST(FlowLayoutTest, MeasuresAndPlacesRowsByTheirWidth)
{
    for (const WalkCase &c : walkCases) {
        SCOPED_TRACE(c.name);
        const std::optional<int> width = c.width >= 0 ? std::optional<int>(c.width) : std::nullopt;
        EXPECT_EQ(FlowLayout::measure(width, c.sizes, c.spacing), c.measured);
        if (c.width >= 0) {
            EXPECT_EQ(FlowLayout::place(QRect(0, 0, c.width, 500), c.sizes, c.spacing), c.corners);
        }
    }
}

TEST(FlowLayoutTest, TheWalkCountsTheSpacingAfterTheWidestRowsLastItem)
{
    EXPECT_EQ(FlowLayout::arrange(100, {{30, 10}, {40, 10}, {90, 10}}, 4), (FlowLayout::Extent{94, 24}));
}

TEST(FlowLayoutTest, PlacesFromTheBoundsOrigin)
{
    EXPECT_EQ(FlowLayout::place(QRect(10, 20, 50, 100), {{30, 10}, {30, 10}}, 4),
              (QList<QPoint>{{10, 20}, {10, 34}}));
}

TEST(FlowLayoutTest, LaysOutWidgetsAtTheirIdealSizesSkippingHiddenOnes)
{
    EXPECT_EQ(FlowLayout().spacing(), FlowLayout::defaultSpacing);
    EXPECT_EQ(FlowLayout::defaultSpacing, 4);

    QWidget host;
    auto *layout = new FlowLayout(&host, 5);
    QList<QWidget *> items;
    for (const QSize size : {QSize(40, 20), QSize(50, 20), QSize(30, 24), QSize(45, 20)}) {
        auto *item = new QWidget(&host);
        item->setFixedSize(size);
        layout->addWidget(item);
        items.append(item);
    }
    items.at(1)->hide();
    EXPECT_TRUE(layout->hasHeightForWidth());
    // 40 + 5 + 30 + 5 + 45 = 125 does not fit 100: the third shown item wraps.
    EXPECT_EQ(layout->heightForWidth(100), 24 + 5 + 20);
    EXPECT_EQ(layout->sizeHint(), QSize(40 + 5 + 30 + 5 + 45 + 5, 24));
    layout->setGeometry(QRect(0, 0, 100, 60));
    EXPECT_EQ(items.at(0)->geometry(), QRect(0, 0, 40, 20));
    EXPECT_EQ(items.at(2)->geometry(), QRect(45, 0, 30, 24));
    EXPECT_EQ(items.at(3)->geometry(), QRect(0, 29, 45, 20));
}

TEST(FlowLayoutTest, AnItemWiderThanTheRowIsNarrowedToItAsFarAsItsMinimumAllows)
{
    QWidget host;
    auto *layout = new FlowLayout(&host, 5);
    const auto item = [&](QSize ideal, int minimumWidth) {
        auto *widget = new Shrinkable(ideal, minimumWidth, &host);
        layout->addWidget(widget);
        return widget;
    };
    QWidget *small = item({40, 20}, 40);
    QWidget *wide = item({300, 20}, 30);
    QWidget *rigid = item({150, 20}, 150);

    // The layout is as narrow as the widest minimum, not the widest ideal width.
    EXPECT_EQ(layout->minimumSize().width(), 150);
    EXPECT_EQ(layout->heightForWidth(100), 20 + 5 + 20 + 5 + 20);
    layout->setGeometry(QRect(0, 0, 100, 200));
    EXPECT_EQ(small->geometry(), QRect(0, 0, 40, 20));
    EXPECT_EQ(wide->geometry(), QRect(0, 25, 100, 20)) << "alone on its row, as wide as the row";
    EXPECT_EQ(rigid->geometry(), QRect(0, 50, 150, 20)) << "one that can't be narrowed sticks out";
}

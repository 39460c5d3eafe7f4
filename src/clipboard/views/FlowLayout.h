#pragma once

#include <QLayout>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

// A layout that lines its items up left to right at their ideal sizes and starts a new row
// when the next item would pass the right edge. Rows start at the left, are neither centred
// nor justified, and their items share their top edge. An item wider than the row sits alone
// on its row, narrowed to the row's width as far as its minimum width allows (a tag chip then
// cuts its name short); only an item that can't be narrowed sticks out on the right.
class FlowLayout : public QLayout
{
    Q_OBJECT

public:
    static constexpr int defaultSpacing = 4;

    // What a row walk over some item sizes takes up: the widest row (including the spacing
    // after its last item) and the height of all rows with the spacing between them.
    struct Extent
    {
        int width = 0;
        int height = 0;
        friend bool operator==(const Extent &, const Extent &) = default;
    };

    explicit FlowLayout(QWidget *parent = nullptr, int spacing = defaultSpacing);
    ~FlowLayout() override;

    // The row walk at `width` (negative: unlimited, one row) over sizes as given.
    static Extent arrange(int width, const QList<QSize> &sizes, int spacing);
    // The measured size for a proposed width (none: unlimited): that width (the walk's width
    // when none is proposed) and the walk's height.
    static QSize measure(std::optional<int> width, const QList<QSize> &sizes, int spacing);
    // The top-left corner of each item placed within `bounds`.
    static QList<QPoint> place(const QRect &bounds, const QList<QSize> &sizes, int spacing);

    void setSpacing(int spacing) override;
    int spacing() const override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // The items that take part (hidden widgets don't) and their sizes in rows `width` wide:
    // their ideal sizes, one wider than the row narrowed to it (negative: unlimited).
    QList<QLayoutItem *> shownItems() const;
    QList<QSize> itemSizes(int width) const;

    QList<QLayoutItem *> m_items;
    int m_spacing;
};

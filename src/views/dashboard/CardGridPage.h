#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class AdaptiveGridLayout;
class ContentUnavailableView;
class QScrollArea;
class QVBoxLayout;

// A tool page made of a header over an adaptive grid of cards, scrolled vertically, on the
// content background. Without cards the page shows its empty state where the grid would be.
// A page adds its header rows, then hands over its cards whenever the model changes them.
class CardGridPage : public QWidget
{
    Q_OBJECT

public:
    // The names a test or an accessibility tool finds the page's parts by.
    struct Names
    {
        QString page;
        QString accessible;
        QString scroll;
        QString content;
        QString empty;
        QString grid;
    };

    // The text and look of the page without cards.
    struct EmptyState
    {
        QString title;
        QString symbol;
        QString description;
        int minimumHeight = 0;
    };

    // The page's margins and the gap between its header rows, the empty state and the grid;
    // then the grid's columns.
    struct Metrics
    {
        int margin = 0;
        int spacing = 0;
        int minimumItemWidth = 0;
        std::optional<int> maximumItemWidth;
        int columnSpacing = 0;
        int rowSpacing = 0;
        Qt::Alignment itemAlignment = Qt::AlignLeft;
    };

    AdaptiveGridLayout *gridLayout() const { return m_gridLayout; }

protected:
    CardGridPage(const Names &names, const EmptyState &empty, const Metrics &metrics, QWidget *parent);

    // The widget header rows and cards are made in.
    QWidget *content() const { return m_content; }
    QWidget *grid() const { return m_grid; }
    // Adds a header row under the ones added before, above the grid.
    void addHeader(QWidget *row);
    void addHeader(QLayout *row);
    // Shows `cards` (made in grid()) in place of the current ones, or the empty state when
    // there are none. The old cards are deleted once the event under way has been delivered:
    // one of them may be the sender of the click that led here.
    void setCards(const QList<QWidget *> &cards);

    void paintEvent(QPaintEvent *event) override;

private:
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_stack = nullptr;
    int m_headerRows = 0;
    ContentUnavailableView *m_empty = nullptr;
    QWidget *m_grid = nullptr;
    AdaptiveGridLayout *m_gridLayout = nullptr;
};

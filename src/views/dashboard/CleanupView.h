#pragma once

#include <QWidget>

class AdaptiveGridLayout;
class ContentUnavailableView;
class LibraryViewModel;
class QScrollArea;

// The clean-up page: the view model's clean-up cards as a grid of large buttons under a line
// that says nothing is removed until reviewed, or a "Nothing to review yet" state when there
// are none. A click on a card shows that card's files; the page deletes nothing.
class CleanupView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMinimumColumnWidth = 196;
    static constexpr int kColumnSpacing = 16;
    static constexpr int kRowSpacing = 16;

    explicit CleanupView(LibraryViewModel &model, QWidget *parent = nullptr);

    AdaptiveGridLayout *gridLayout() const { return m_gridLayout; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    LibraryViewModel &m_model;
    QScrollArea *m_scroll = nullptr;
    ContentUnavailableView *m_empty = nullptr;
    QWidget *m_grid = nullptr;
    AdaptiveGridLayout *m_gridLayout = nullptr;
};

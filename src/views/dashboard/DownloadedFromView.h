#pragma once

#include <QWidget>

class AdaptiveGridLayout;
class ContentUnavailableView;
class LibraryViewModel;
class QScrollArea;

// The downloaded-from page: one card per download source of the library, most files first,
// under a header; or a "No known download sources" state. A click on a card shows the files
// from that source. The page only reads and navigates.
class DownloadedFromView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMinimumColumnWidth = 200;
    static constexpr int kMaximumColumnWidth = 280;
    static constexpr int kSpacing = 14;

    explicit DownloadedFromView(LibraryViewModel &model, QWidget *parent = nullptr);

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

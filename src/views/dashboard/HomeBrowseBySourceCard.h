#pragma once

#include <QList>
#include <QWidget>

class HomeLabel;
class HomePlainButton;
class DashboardState;
class IndexingState;
class LibraryCommands;
class QVBoxLayout;

// The dashboard's "Browse by source": the four sources that brought the most downloads, each
// with its icon, name and file count, listing its files when pressed; or a line saying why there
// is nothing yet. A source is the downloading application, or the site for downloads that
// recorded none (the globe then stands for it).
class HomeBrowseBySourceCard : public QWidget
{
    Q_OBJECT

public:
    static constexpr qsizetype kShownSources = 4;

    HomeBrowseBySourceCard(const DashboardState &dashboard, const IndexingState &indexing, LibraryCommands &commands,
                           QWidget *parent = nullptr);

    // "1 file", "1,234 files".
    static QString fileCountText(qsizetype count);

    QList<HomePlainButton *> rows() const { return m_rows; }
    HomeLabel *emptyLabel() const { return m_emptyLabel; }

private:
    void rebuild();
    void updateEmpty();

    const DashboardState &m_dashboard;
    const IndexingState &m_indexing;
    LibraryCommands &m_commands;
    QVBoxLayout *m_stack;
    QList<QWidget *> m_content;
    QList<HomePlainButton *> m_rows;
    HomeLabel *m_emptyLabel;
};

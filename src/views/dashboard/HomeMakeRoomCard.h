#pragma once

#include "domain/CleanupCard.h"

#include <QList>
#include <QWidget>

class HomeLabel;
class HomePlainButton;
class DashboardState;
class LibraryCommands;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The dashboard's "Make some room": the clean-up suggestions worth a look (at most four), the
// space they would free against the library's size, one row per suggestion that lists its
// files, and "Review files" into the Clean Up page; or, with nothing to suggest, a line and
// "Open Clean Up".
class HomeMakeRoomCard : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPreviewLimit = 4;

    HomeMakeRoomCard(const DashboardState &dashboard, LibraryCommands &commands, QWidget *parent = nullptr);

    // The bytes the preview cards would free together, each file counted once (0 without cards).
    static qint64 reclaimable(const DashboardState &dashboard);
    // The share of the bar: the reclaimable bytes over the largest of the library's size, the
    // reclaimable bytes and 1.
    static double fraction(qint64 reclaimable, qint64 totalByteSize);
    // The colour of a suggestion's symbol, by its kind.
    static QColor kindColor(CleanupCard::Kind kind, const QPalette &palette);

    QList<HomePlainButton *> rows() const { return m_rows; }
    QProgressBar *bar() const { return m_bar; }

private:
    void rebuild();

    const DashboardState &m_dashboard;
    LibraryCommands &m_commands;
    QVBoxLayout *m_stack;
    QList<QWidget *> m_content;
    QList<HomePlainButton *> m_rows;
    QProgressBar *m_bar = nullptr;
};

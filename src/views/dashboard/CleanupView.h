#pragma once

#include "views/dashboard/CardGridPage.h"

class DashboardState;
class LibraryCommands;

// The clean-up page: the view model's clean-up cards as a grid of large buttons under a line
// that says nothing is removed until reviewed, or a "Nothing to review yet" state when there
// are none. A click on a card shows that card's files; the page deletes nothing.
class CleanupView : public CardGridPage
{
    Q_OBJECT

public:
    static constexpr int kMinimumColumnWidth = 196;
    static constexpr int kColumnSpacing = 16;
    static constexpr int kRowSpacing = 16;

    CleanupView(const DashboardState &dashboard, LibraryCommands &commands, QWidget *parent = nullptr);

private:
    void rebuild();

    const DashboardState &m_dashboard;
    LibraryCommands &m_commands;
};

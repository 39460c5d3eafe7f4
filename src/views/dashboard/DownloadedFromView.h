#pragma once

#include "views/dashboard/CardGridPage.h"

class DashboardState;
class LibraryCommands;

// The downloaded-from page: one card per download source of the library, most files first,
// under a header; or a "No known download sources" state. A click on a card shows the files
// from that source. The page only reads and navigates.
class DownloadedFromView : public CardGridPage
{
    Q_OBJECT

public:
    static constexpr int kMinimumColumnWidth = 200;
    static constexpr int kMaximumColumnWidth = 280;
    static constexpr int kSpacing = 14;

    DownloadedFromView(const DashboardState &dashboard, LibraryCommands &commands, QWidget *parent = nullptr);

private:
    void rebuild();

    const DashboardState &m_dashboard;
    LibraryCommands &m_commands;
};

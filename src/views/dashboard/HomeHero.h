#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class HomeLabel;
class LibraryViewModel;

// The top of the dashboard: the title, and the library summary with the scan status
// ("1,234 files · 5.6 GB · Updated just now").
class HomeHero : public QWidget
{
    Q_OBJECT

public:
    explicit HomeHero(LibraryViewModel &library, QWidget *parent = nullptr);

    QString summaryText() const;
    QString statusText() const;

    // The status for a scanning state and progress text.
    static QString status(bool isIndexing, const std::optional<QString> &indexingMessage);

private:
    void refresh();

    LibraryViewModel &m_library;
    HomeLabel *m_summary;
    HomeLabel *m_status;
};

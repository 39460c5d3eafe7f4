#pragma once

#include "domain/TrashToast.h"

#include <QLocale>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <chrono>

class ClockTimer;
class EmptyStateView;
class FilterChipBar;
class LibraryViewModel;
class QLabel;
class QStackedWidget;

// The middle column of the library window. It shows the home dashboard, a tool page or the file
// browser, as the model's navigation says. The file browser stacks a status bar with the count
// of files, the filter chips, and the grid or the list (or an empty state in their place). Over
// every page it floats the selection bar in selection mode and the trash notice while there is
// one, and takes the notice away by itself after a while. The model's status message shows in
// the status bar, or over the top right corner of a page without one.
class ResultsPane : public QWidget
{
    Q_OBJECT

public:
    enum class Page { homeDashboard, cleanup, duplicates, downloadedFrom, fileBrowser };
    // What the file browser shows under its chips.
    enum class Content { noFolders, noFiles, noMatches, grid, list };

    // The page for the model's state: the first of dashboard, clean-up, duplicates, the
    // downloaded-from overview that applies, else the file browser.
    static Page pageFor(const LibraryViewModel &model);
    // The file browser's content: an empty state without folders, or without files once no scan
    // runs (with or without a search); else the grid or the list.
    static Content contentFor(const LibraryViewModel &model);
    // "1 file", "1,234 files", with " so far" while a scan runs.
    static QString countText(qint64 count, bool indexing, const QLocale &locale = QLocale());

    explicit ResultsPane(LibraryViewModel &model, QWidget *parent = nullptr);
    ~ResultsPane() override;

    Page page() const { return m_page; }
    Content content() const { return m_content; }
    // The widget of a page, and of the file browser's grid and list.
    QWidget *pageWidget(Page page) const;
    QWidget *fileGrid() const { return m_grid; }
    QWidget *fileList() const { return m_list; }
    EmptyStateView *emptyState() const { return m_emptyState; }
    FilterChipBar *chipBar() const { return m_chipBar; }
    QWidget *statusBar() const { return m_statusBar; }
    QLabel *countLabel() const { return m_countLabel; }
    QLabel *indexingLabel() const { return m_indexingLabel; }
    QLabel *statusMessageLabel() const { return m_statusLabel; }
    // The status message over the pages without a status bar, at the place the status bar
    // shows it.
    QLabel *pageNotice() const { return m_pageNotice; }

    // The selection bar, and whether it is shown (it may still be fading out when not).
    QWidget *selectionBar() const { return m_selectionBar; }
    bool isSelectionBarShown() const { return m_selectionBarShown; }
    // The notice of the model's current toast, or null (a replaced notice may still be fading
    // out).
    QWidget *trashToastView() const { return m_toastView; }

    // How long a notice stays; tests shorten it.
    void setToastDuration(std::chrono::milliseconds duration) { m_toastDuration = duration; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The children that their own views fill, one factory each.
    QWidget *makeHomeDashboard(QWidget *parent);
    QWidget *makeCleanupPage(QWidget *parent);
    QWidget *makeDuplicatesPage(QWidget *parent);
    QWidget *makeDownloadedFromPage(QWidget *parent);
    QWidget *makeFileGrid(QWidget *parent);
    QWidget *makeFileList(QWidget *parent);
    QWidget *makeSelectionBar(QWidget *parent);
    QWidget *makeTrashToast(const TrashToast &toast, QWidget *parent);

    QWidget *buildFileBrowser();
    QWidget *buildStatusBar(QWidget *parent);
    void updatePage();
    void updateContent();
    void updateStatusBar();
    void updatePageNotice();
    void updateSelectionBar();
    void updateToast();
    // Puts the back the notice's undo: puts the trashed files back.
    void undoTrash();
    // The place of an overlay: centred, 20 above the bottom edge.
    QRect overlayGeometry(QWidget *overlay) const;
    void placeOverlays();
    void applyTones();
    void applyNoticeColours();

    LibraryViewModel &m_model;
    Page m_page = Page::homeDashboard;
    Content m_content = Content::noFolders;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_home = nullptr;
    QWidget *m_cleanup = nullptr;
    QWidget *m_duplicates = nullptr;
    QWidget *m_downloadedFrom = nullptr;
    QWidget *m_fileBrowser = nullptr;
    QWidget *m_statusBar = nullptr;
    QLabel *m_countLabel = nullptr;
    QLabel *m_indexingDot = nullptr;
    QLabel *m_indexingLabel = nullptr;
    QLabel *m_statusLabel = nullptr;
    QLabel *m_pageNotice = nullptr;
    FilterChipBar *m_chipBar = nullptr;
    QStackedWidget *m_contentStack = nullptr;
    EmptyStateView *m_emptyState = nullptr;
    QWidget *m_grid = nullptr;
    QWidget *m_list = nullptr;

    QWidget *m_selectionBar = nullptr;
    bool m_selectionBarShown = false;
    QPointer<QWidget> m_toastView;
    QUuid m_toastID; // the toast of m_toastView and of the running time-out
    ClockTimer *m_toastTimer = nullptr;
    std::chrono::milliseconds m_toastDuration;
};

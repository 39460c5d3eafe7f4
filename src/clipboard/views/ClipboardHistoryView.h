#pragma once

#include "clipboard/engine/Clip.h"
#include "clipboard/views/ClipFilter.h"
#include "clipboard/views/ClipboardKey.h"
#include "clipboard/views/ClipboardViewServices.h"
#include "domain/AnchoredSelection.h"
#include "platform/core/ClockTimer.h"
#include "views/common/ClockAnimation.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class ClipAppIcons;
class ClipFilterChip;
class ClipImageCache;
class ClipListModel;
class ClipListView;
class ClipNoticePill;
class ClipboardHistory;
class ClipboardSession;
class HistoryOffBanner;
class Clock;
class Settings;
class QBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QPushButton;
class QStackedWidget;

// The whole content of the clipboard panel, on a rounded card: the search bar, three columns
// (the filter sidebar, the clip list, the preview pane) and the bar of key hints. It keeps the
// panel's passing state (search, filter, selection, focus, range anchor, the order frozen when
// the panel was shown, the flash notice), lists the history's clips matching search and
// filter, and starts afresh each time the panel is shown. While it is hidden, changes of the
// history only mark the list stale; it is listed once when it shows again. A search for words
// over a large history runs on a worker: the list takes the matches when they come, and only
// those of the newest search (a listing done since overtakes any still being worked out). GUI
// thread only.
class ClipboardHistoryView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int cornerRadius = 12;
    static constexpr int sidebarWidth = 190;
    static constexpr int previewWidth = 280;
    // The narrowest the view is laid out for: the panel's smallest width.
    static constexpr int narrowestWidth = 640;
    // The list takes 280 points and more while the panel is wide enough; it gives way below that
    // so that the three columns (and the two lines between them) fit the narrowest panel whole.
    static constexpr int listMinimumWidth = narrowestWidth - sidebarWidth - previewWidth - 2;
    static constexpr std::chrono::milliseconds noticeDuration{1400};
    // How the notice comes (a spring) and goes (easing out), moving from and to the bottom
    // edge while it fades; with reduced motion it only fades.
    static MotionCurve noticeSpring() { return MotionCurve::spring(0.3, 0.8); }
    static constexpr std::chrono::milliseconds noticeLeaveDuration{200};

    using KeyMap = std::function<std::optional<ClipboardKey>(const QKeyEvent &event)>;
    using MenuProvider = std::function<void(QMenu &menu, const Clip &clip, const QList<Clip> &selection)>;
    using DragProvider = std::function<QMimeData *(const QList<Clip> &clips)>;

    ClipboardHistoryView(ClipboardHistory &history, const ClipboardSession &session, Clock &clock,
                         ClipImageCache &images, ClipAppIcons &icons, Settings *settings,
                         ClipboardViewServices services, QWidget *parent = nullptr);
    ~ClipboardHistoryView() override;

    // The panel's keys, read from every key press in the view's window before the focused
    // widget takes it.
    void setKeyMap(KeyMap keyMap) { m_keyMap = std::move(keyMap); }
    // The widgets of the side columns, in place of their empty placeholders.
    void setSidebar(QWidget *sidebar);
    void setPreviewPane(QWidget *pane);
    void setContextMenuProvider(MenuProvider provider) { m_menuProvider = std::move(provider); }
    void setDragProvider(DragProvider provider) { m_dragProvider = std::move(provider); }

    QString search() const;
    void setSearch(const QString &text);
    ClipFilter filter() const { return m_filter; }
    void setFilter(const ClipFilter &filter);

    // The listed clips: the history's matches in the order frozen at the last showing, clips
    // new since then on top.
    QList<Clip> results() const;
    // Whether a search is being worked out away from the GUI thread, its matches not yet listed.
    bool isSearching() const { return m_awaitedSearch.has_value(); }
    const QSet<QUuid> &selection() const { return m_selection.selected(); }
    // The listed clips that are selected, in list order.
    QList<Clip> selectedClips() const;
    std::optional<QUuid> focusedID() const { return m_focusedID; }
    std::optional<QUuid> anchorID() const { return m_selection.anchor(); }
    // The focused clip when it is listed, else the first listed clip.
    std::optional<Clip> focusedClip() const;
    // The text of the notice shown now.
    std::optional<QString> notice() const { return m_notice; }

    // Starts afresh: empty search, every clip, the order frozen anew, the first clip selected,
    // and the search field focused on the next turn of the event loop.
    void reset();
    // A single click on a listed clip, with the modifiers held.
    void click(const Clip &clip, Qt::KeyboardModifiers modifiers);
    // Copies the clip and asks for the panel to close.
    void copy(const Clip &clip);
    // Copies the clip and flashes "Copied"; the panel stays.
    void copyAndStay(const Clip &clip);
    // Whether the key was taken; one that wasn't goes on to the focused widget.
    bool handleKey(const ClipboardKey &key);
    // Moves focus and selection one row up (-1) or down (+1).
    void move(int step);
    // Shows the notice for 1.4 s after the last flash.
    void flash(const QString &text);

Q_SIGNALS:
    void filterChanged(const ClipFilter &filter);
    // The selection or focus changed, or the listed clips did.
    void selectionChanged();
    // Copy and close: the panel should hide.
    void closeRequested();
    // Recording was turned on from the banner: the panel should be shown anew.
    void showRequested();
    // reset() ran: the side columns start afresh too.
    void startedAfresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildLayout();
    QWidget *buildSearchBar();
    QWidget *buildHintBar();
    // Hides the key hints that don't fit the view's width, the least needed first.
    void fitHints();
    QWidget *buildEmptyState();
    // What a listing does once the clips are listed.
    enum class AfterListing { keepSelection, selectFirst };
    // Lists the history anew and shows the right state; a search sent to a worker lists its
    // matches when they come.
    void refresh(AfterListing after = AfterListing::keepSelection);
    // The matches in the order frozen at the last showing, clips new since then on top.
    QList<Clip> ordered(QList<Clip> matching) const;
    // The history changed: listed anew while the view shows, else once it shows again.
    void historyChanged();
    void list(const QList<Clip> &listed);
    void selectFirst();
    // Shows the selection as it now is, with the focus on `focus`.
    void showSelection(const std::optional<QUuid> &focus);
    void updateChrome();
    void placeNotice();
    // Moves the notice in (towards presence 1) or out (towards 0) along `curve`.
    void moveNotice(qreal presence, const MotionCurve &curve);
    void setColumn(QPointer<QWidget> &slot, QWidget *widget, int width);
    void startDrag(int row);
    void showMenu(int row, const QPoint &globalPos);
    void turnOn();
    // A key press anywhere in the panel's window: a command of the key map is carried out, typing
    // goes into the search field. True when the key was used up here.
    bool routeKey(QWidget &receiver, QKeyEvent &event);

    ClipboardHistory &m_history;
    const ClipboardSession &m_session;
    Clock &m_clock;
    ClipImageCache &m_images;
    ClipAppIcons &m_icons;
    Settings *m_settings; // without settings, recording reads as the setting's default
    ClipboardViewServices m_services;
    KeyMap m_keyMap;
    MenuProvider m_menuProvider;
    DragProvider m_dragProvider;

    ClipFilter m_filter;
    // The selection and its range anchor.
    AnchoredSelection m_selection;
    std::optional<QUuid> m_focusedID;
    QHash<QUuid, int> m_frozenOrder;
    std::optional<QString> m_notice;
    ClockTimer m_noticeTimer;
    ClockAnimation m_noticeMotion;
    qreal m_noticePresence = 0; // 0 gone below the edge, 1 in its place
    bool m_settingSearch = false;
    bool m_stale = false; // the history changed while the view was hidden
    // Each listing's number; the one whose matches a worker is working out, if any.
    quint64 m_listing = 0;
    std::optional<quint64> m_awaitedSearch;
    AfterListing m_awaitedAfter = AfterListing::keepSelection;

    QLineEdit *m_searchField = nullptr;
    ClipFilterChip *m_filterChip = nullptr;
    QLabel *m_count = nullptr;
    QBoxLayout *m_columns = nullptr;
    QPointer<QWidget> m_sidebar;
    QPointer<QWidget> m_preview;
    HistoryOffBanner *m_banner = nullptr;
    QWidget *m_hintBar = nullptr;
    // The key hints that give way when the view is too narrow for all, in that order.
    QList<QWidget *> m_yieldingHints;
    QStackedWidget *m_listStack = nullptr;
    QWidget *m_emptyState = nullptr;
    QLabel *m_emptySymbol = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QPushButton *m_showAll = nullptr;
    ClipListModel *m_model = nullptr;
    ClipListView *m_list = nullptr;
    ClipNoticePill *m_noticePill = nullptr;
};

/*
 * Builds the clipboard panel and keeps its list, selection, search and notices in step with the
 * history. Typing, filtering and history changes all lead to refresh(), which lists at once or
 * waits for a worker; either way the clips pass through list(), which updates the model, the count
 * and the surrounding parts. The order of the clips is frozen by reset() and applied to later
 * listings, so rows hold their place while the panel is used. While the view is visible, an
 * application-wide event filter sends key presses through routeKey() to commands or to the search
 * field.
 */
#include "clipboard/views/ClipboardHistoryView.h"

#include "clipboard/engine/ClipboardHistory.h"
#include "clipboard/views/ClipFilterChip.h"
#include "clipboard/views/ClipImageCache.h"
#include "clipboard/views/ClipListDelegate.h"
#include "clipboard/views/ClipListModel.h"
#include "clipboard/views/ClipListView.h"
#include "clipboard/views/ClipNoticePill.h"
#include "clipboard/views/ClipboardSession.h"
#include "clipboard/views/HistoryOffBanner.h"
#include "platform/core/Assert.h"
#include "platform/core/Settings.h"
#include "views/common/MotionSettings.h"
#include "views/design/ShortcutText.h"
#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"

#include <QApplication>
#include <QDrag>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int searchBarHeight = 50;
constexpr int hintBarHeight = 30;
// The gap between the notice pill and the view's bottom edge: with a hint bar of 30, the pill
// rests 10 above the bar.
constexpr int noticeLift = 40;

QColor secondary(const QPalette &palette)
{
    return Surface::withOpacity(palette.color(QPalette::WindowText), 0.55);
}

QColor tertiary(const QPalette &palette)
{
    return Surface::withOpacity(palette.color(QPalette::WindowText), 0.35);
}

QString rgba(const QColor &color)
{
    // QColor gives the alpha as 0 to 255, a form that Qt's style sheets accept, so an opacity of
    // 0.55 is written as 140.
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// A hairline between the panel's parts.
QWidget *divider(Qt::Orientation orientation, QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(rgba(Surface::hairline(parent->palette()))));
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

// A symbol drawn in one colour as a label.
QLabel *symbolLabel(const QString &name, int side, const QColor &tint, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(Symbol::pixmap(name, side, tint));
    label->setFixedSize(side, side);
    return label;
}

// One key hint: the keys on a small rounded well, then what they do, in the secondary style.
QWidget *keyHint(const QString &keys, const QString &label, QWidget *parent)
{
    auto *hint = new QWidget(parent);
    // fitHints() finds the hints by this name; under another one they would be left out of its
    // sum.
    hint->setObjectName(QStringLiteral("keyHint"));
    auto *row = new QHBoxLayout(hint);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *keyText = new QLabel(keys, hint);
    keyText->setObjectName(QStringLiteral("keyHintKeys"));
    keyText->setFont(TextStyles::font(TextStyle::caption, QFont::DemiBold));
    keyText->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 4px; padding: 1px 5px; color: %2; }")
                               .arg(rgba(Surface::well(parent->palette())), rgba(secondary(parent->palette()))));
    keyText->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *labelText = new QLabel(label, hint);
    labelText->setFont(TextStyles::font(TextStyle::caption));
    labelText->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(secondary(parent->palette()))));
    row->addWidget(keyText, 0, Qt::AlignVCenter);
    row->addWidget(labelText, 0, Qt::AlignVCenter);
    return hint;
}

} // namespace

ClipboardHistoryView::ClipboardHistoryView(ClipboardHistory &history, const ClipboardSession &session, Clock &clock,
                                           ClipImageCache &images, ClipAppIcons &icons, Settings *settings,
                                           ClipboardViewServices services, QWidget *parent)
    : QWidget(parent), m_history(history), m_session(session), m_clock(clock), m_images(images), m_icons(icons),
      m_settings(settings), m_services(std::move(services)), m_noticeTimer(clock), m_noticeMotion(clock, this)
{
    setObjectName(QStringLiteral("clipboardHistoryView"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_noticeTimer.setInterval(noticeDuration);
    // The text is dropped as the pill starts to leave; the pill itself hides once its motion has
    // ended.
    connect(&m_noticeTimer, &ClockTimer::timeout, this, [this] {
        m_notice.reset();
        moveNotice(0, MotionCurve::easeOut(noticeLeaveDuration));
    });

    // Comes before the connections and reset(), whose handlers use the model, the list and the
    // labels made here.
    buildLayout();

    connect(&m_history, &ClipboardHistory::clipsChanged, this, &ClipboardHistoryView::historyChanged);
    // A tag may have been renamed or removed, and the filter chip shows its title. While the panel
    // is hidden, historyChanged() only marks the list stale, so the chip is updated separately.
    connect(&m_history, &ClipboardHistory::tagsChanged, this, [this] {
        historyChanged();
        updateChrome();
    });
    // A change of the session's open count starts the panel afresh: empty search, no filter, newly
    // frozen order.
    connect(&m_session, &ClipboardSession::openCountChanged, this, &ClipboardHistoryView::reset);
    // Settings are optional; without them updateChrome() goes by the default.
    if (m_settings)
        connect(m_settings, &Settings::shelfCollectClipboardChanged, this, &ClipboardHistoryView::updateChrome);
    // A picture that becomes ready changes no clip, so only the rows showing that path are
    // repainted and nothing is listed again.
    connect(&m_images, &ClipImageCache::imageReady, this, [this](const QString &path, const QSize &) {
        for (int row : m_model->rowsShowing(path))
            m_list->update(m_model->index(row));
    });
    reset();
}

ClipboardHistoryView::~ClipboardHistoryView() = default;

void ClipboardHistoryView::buildLayout()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildSearchBar());
    root->addWidget(divider(Qt::Horizontal, this));

    auto *columns = new QWidget(this);
    m_columns = new QHBoxLayout(columns);
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_columns->setSpacing(0);
    // A null widget puts a placeholder in the column, which holds its width and position until
    // setSidebar() replaces it.
    setColumn(m_sidebar, nullptr, sidebarWidth);
    m_columns->addWidget(divider(Qt::Vertical, columns));

    auto *listColumn = new QWidget(columns);
    listColumn->setObjectName(QStringLiteral("listColumn"));
    listColumn->setMinimumWidth(listMinimumWidth);
    auto *listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    m_banner = new HistoryOffBanner(listColumn);
    // The banner only reports the press; turnOn() calls the service.
    connect(m_banner, &HistoryOffBanner::turnOn, this, &ClipboardHistoryView::turnOn);
    listLayout->addWidget(m_banner);
    m_listStack = new QStackedWidget(listColumn);
    m_listStack->addWidget(buildEmptyState());
    m_model = new ClipListModel(m_history, m_clock, this);
    m_list = new ClipListView(m_clock, m_listStack);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ClipListDelegate(m_images, m_icons, m_list));
    m_list->setPalette(palette());
    m_listStack->addWidget(m_list);
    listLayout->addWidget(m_listStack, 1);
    m_columns->addWidget(listColumn, 1);

    m_columns->addWidget(divider(Qt::Vertical, columns));
    setColumn(m_preview, nullptr, previewWidth);
    root->addWidget(columns, 1);

    root->addWidget(divider(Qt::Horizontal, this));
    root->addWidget(buildHintBar());

    // A plain click copies and leaves the panel open, while a double click copies and asks for it
    // to close. Rows past the end of the model are ignored in both.
    connect(m_list, &ClipListView::rowClicked, this, [this](int row, Qt::KeyboardModifiers modifiers) {
        if (row < m_model->rowCount())
            click(m_model->clipAt(row), modifiers);
    });
    connect(m_list, &ClipListView::rowDoubleClicked, this, [this](int row) {
        if (row < m_model->rowCount())
            copy(m_model->clipAt(row));
    });
    connect(m_list, &ClipListView::rowDragged, this, &ClipboardHistoryView::startDrag);
    connect(m_list, &ClipListView::rowMenuRequested, this, &ClipboardHistoryView::showMenu);

    // The notice pill floats over everything, centred near the bottom.
    m_noticePill = new ClipNoticePill(this);
    // Hidden until the first flash(). The pill belongs to no layout, so placeNotice() sets its
    // geometry by hand.
    m_noticePill->hide();
}

QWidget *ClipboardHistoryView::buildSearchBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("searchBar"));
    bar->setFixedHeight(searchBarHeight);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    row->addWidget(symbolLabel(QStringLiteral("magnifyingglass"), 17, secondary(palette()), bar));

    m_searchField = new QLineEdit(bar);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(QStringLiteral("Search clipboard"));
    m_searchField->setFrame(false);
    m_searchField->setFont(TextStyles::systemFont(18));
    m_searchField->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_searchField->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // A style sheet takes the field's colours from the application's palette: the view's own
    // (the panel's dark one) is set again over it.
    QPalette fieldPalette = m_searchField->palette();
    fieldPalette.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    fieldPalette.setColor(QPalette::PlaceholderText, secondary(palette()));
    m_searchField->setPalette(fieldPalette);
    // reset() clears the field under m_settingSearch, as it lists the clips itself; without the
    // flag that clearing would start another listing.
    connect(m_searchField, &QLineEdit::textChanged, this, [this] {
        if (m_settingSearch)
            return;
        refresh(AfterListing::selectFirst);
        updateChrome();
    });
    // Reached when the key map hasn't already taken Return in routeKey(), which sees the key
    // before the field does.
    connect(m_searchField, &QLineEdit::returnPressed, this, [this] {
        if (const std::optional<Clip> clip = focusedClip())
            copy(*clip);
    });
    row->addWidget(m_searchField, 1);

    // The chip: the filter's title and a small cross, on an accent-tinted capsule.
    m_filterChip = new ClipFilterChip(bar);
    connect(m_filterChip, &ClipFilterChip::clicked, this, [this] { setFilter(ClipFilter::all()); });
    row->addWidget(m_filterChip);

    m_count = new QLabel(bar);
    m_count->setObjectName(QStringLiteral("clipCount"));
    QFont countFont = TextStyles::font(TextStyle::callout);
    m_count->setFont(countFont);
    m_count->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(tertiary(palette()))));
    row->addWidget(m_count);
    return bar;
}

QWidget *ClipboardHistoryView::buildHintBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("hintBar"));
    bar->setFixedHeight(hintBarHeight);
    // The hints keep their width; those that don't fit give way (see fitHints()).
    bar->setMinimumWidth(1);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(16);
    const auto add = [&](const QString &keys, const QString &label) {
        QWidget *hint = keyHint(keys, label, bar);
        hint->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        row->addWidget(hint);
        return hint;
    };
    add(QStringLiteral("click"), QStringLiteral("Copy"));
    QWidget *copyAndClose = add(shortcutText(QKeySequence(Qt::Key_Return)), QStringLiteral("Copy & Close"));
    QWidget *quickCopy = add(shortcutText(Qt::ControlModifier, Qt::Key_1, Qt::Key_9), QStringLiteral("Quick Copy"));
    QWidget *pin = add(shortcutText(QKeySequence(Qt::CTRL | Qt::Key_P)), QStringLiteral("Pin"));
    QWidget *remove = add(shortcutText(QKeySequence(Qt::CTRL | Qt::Key_Backspace)), QStringLiteral("Delete"));
    row->addStretch(1);
    QWidget *openAnywhere = add(shortcutText(QKeySequence(Qt::META | Qt::ALT | Qt::Key_V)), QStringLiteral("Open anywhere"));
    m_hintBar = bar;
    // The order in which hints give way, first to last. The "click" hint isn't among them and so
    // stays at any width.
    m_yieldingHints = {openAnywhere, remove, pin, quickCopy, copyAndClose};
    return bar;
}

void ClipboardHistoryView::fitHints()
{
    if (!m_hintBar)
        return;
    const auto *row = static_cast<QHBoxLayout *>(m_hintBar->layout());
    const QMargins margins = row->contentsMargins();
    // Every hint and the stretch between the two groups, with the spacing between them.
    const QList<QWidget *> hints = m_hintBar->findChildren<QWidget *>(QStringLiteral("keyHint"), Qt::FindDirectChildrenOnly);
    // Six hints and the stretch make seven items with six gaps, so the number of hints is also the
    // number of gaps.
    int needed = margins.left() + margins.right() + int(hints.size()) * row->spacing();
    for (const QWidget *hint : hints)
        needed += hint->sizeHint().width();
    // The view's width serves for the bar's, which spans it without margins, and is already the
    // new one during a resize.
    const int available = width();
    // Worked out anew from the full sum each time, so hints come back when the view widens. With
    // 700 needed and 600 available, hiding a hint 150 wide also frees its gap of 16; the 534 left
    // fit, and every later hint stays visible.
    for (QWidget *hint : std::as_const(m_yieldingHints)) {
        const bool fits = needed <= available;
        hint->setVisible(fits);
        if (!fits)
            needed -= hint->sizeHint().width() + row->spacing();
    }
}

QWidget *ClipboardHistoryView::buildEmptyState()
{
    m_emptyState = new QWidget(this);
    m_emptyState->setObjectName(QStringLiteral("emptyState"));
    auto *column = new QVBoxLayout(m_emptyState);
    column->setSpacing(8);
    column->addStretch(1);
    m_emptySymbol = new QLabel(m_emptyState);
    m_emptySymbol->setObjectName(QStringLiteral("emptySymbol"));
    m_emptySymbol->setAlignment(Qt::AlignCenter);
    column->addWidget(m_emptySymbol);
    m_emptyTitle = new QLabel(m_emptyState);
    m_emptyTitle->setObjectName(QStringLiteral("emptyTitle"));
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyTitle->setFont(TextStyles::font(TextStyle::title3, QFont::DemiBold));
    column->addWidget(m_emptyTitle);
    m_showAll = new QPushButton(QStringLiteral("Show All"), m_emptyState);
    m_showAll->setObjectName(QStringLiteral("showAllButton"));
    // Pressing the button leaves the keyboard focus where it was.
    m_showAll->setFocusPolicy(Qt::NoFocus);
    // Either call may change nothing: setFilter() returns early for an equal filter, and the field
    // reports no change when it was already empty.
    connect(m_showAll, &QPushButton::clicked, this, [this] {
        setFilter(ClipFilter::all());
        setSearch(QString());
    });
    column->addWidget(m_showAll, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return m_emptyState;
}

void ClipboardHistoryView::setColumn(QPointer<QWidget> &slot, QWidget *widget, int width)
{
    // The slot's address tells which side is meant. It decides where a column goes when there is
    // none to replace: the sidebar at the front, the preview at the end.
    const bool left = &slot == &m_sidebar;
    int at = left ? 0 : m_columns->count();
    if (slot) {
        // The position is read before the deletion, which also takes the old widget out of the
        // layout. The view thus owns what it is given: a column is deleted when another replaces
        // it, so callers must not keep plain pointers to it.
        at = m_columns->indexOf(slot);
        delete slot.data();
    }
    if (!widget) {
        widget = new QWidget(this);
        widget->setObjectName(left ? QStringLiteral("sidebarPlaceholder") : QStringLiteral("previewPlaceholder"));
    }
    widget->setFixedWidth(width);
    m_columns->insertWidget(at, widget);
    // Shown at once, even if the caller had hidden it or the panel is already on screen.
    widget->show();
    slot = widget;
}

void ClipboardHistoryView::setSidebar(QWidget *sidebar)
{
    setColumn(m_sidebar, sidebar, sidebarWidth);
}

void ClipboardHistoryView::setPreviewPane(QWidget *pane)
{
    setColumn(m_preview, pane, previewWidth);
}

QString ClipboardHistoryView::search() const
{
    return m_searchField->text();
}

void ClipboardHistoryView::setSearch(const QString &text)
{
    // A new text goes the same way as typing: textChanged starts the listing. An equal text starts
    // none.
    m_searchField->setText(text);
}

void ClipboardHistoryView::setFilter(const ClipFilter &filter)
{
    if (filter == m_filter)
        return;
    // Set before refresh(), which builds its query from it. Listeners of filterChanged() may still
    // find the old clips listed when the search is done by a worker.
    m_filter = filter;
    refresh(AfterListing::selectFirst);
    updateChrome();
    Q_EMIT filterChanged(m_filter);
}

QList<Clip> ClipboardHistoryView::results() const
{
    // Searches on the calling thread, whatever the length of the search; refresh() takes this way
    // only when the history doesn't want the query done elsewhere.
    return ordered(m_history.results(m_filter.query(m_searchField->text())));
}

QList<Clip> ClipboardHistoryView::ordered(QList<Clip> matching) const
{
    // With no frozen order there is nothing to keep to, and the history's own order stands.
    if (m_frozenOrder.isEmpty())
        return matching;
    // Clips the frozen order doesn't know arrived after the showing: they go on top, in the
    // history's order.
    QList<std::pair<qsizetype, qsizetype>> keys; // sort key, position
    keys.reserve(matching.size());
    for (qsizetype i = 0; i < matching.size(); ++i) {
        const auto frozen = m_frozenOrder.constFind(matching.at(i).id);
        // Frozen clips sort by their old place, from 0 up; new ones get a negative key that still
        // grows with their position, which holds for fewer than a million matches. With A, B, C
        // frozen and the history now N, B, A, C, the keys are -1000000, 1, 0, 2 and the result is
        // N, A, B, C.
        keys.append({frozen != m_frozenOrder.cend() ? qsizetype(*frozen) : i - 1'000'000, i});
    }
    // Already in order (nothing new since the showing, nothing copied): the list as it is.
    const bool inOrder = std::is_sorted(keys.cbegin(), keys.cend(), [](const auto &a, const auto &b) {
        return a.first < b.first;
    });
    if (inOrder)
        return matching;
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<Clip> ordered;
    ordered.reserve(matching.size());
    // Each position occurs once in the keys, so every clip is moved out of the old list just once.
    for (const auto &key : std::as_const(keys))
        ordered.append(std::move(matching[key.second]));
    return ordered;
}

QList<Clip> ClipboardHistoryView::selectedClips() const
{
    QList<Clip> selected;
    // Walks the listed clips, so the result is in the order of the rows and leaves out selected
    // clips that the present search or filter hides.
    for (const Clip &clip : m_model->clips()) {
        if (m_selection.contains(clip.id))
            selected.append(clip);
    }
    return selected;
}

std::optional<Clip> ClipboardHistoryView::focusedClip() const
{
    const QList<Clip> &listed = m_model->clips();
    if (listed.isEmpty())
        return std::nullopt;
    // A focused clip that is no longer listed counts as no focus, and the first row stands in for
    // it.
    if (m_focusedID) {
        const int row = m_model->rowOf(*m_focusedID);
        if (row >= 0)
            return listed.at(row);
    }
    return listed.first();
}

void ClipboardHistoryView::refresh(AfterListing after)
{
    // A listing that overtakes a search typed or filtered still owes that search's selection.
    if (m_awaitedSearch && m_awaitedAfter == AfterListing::selectFirst)
        after = AfterListing::selectFirst;
    // Numbers this listing. A worker's matches are used only while their number is still the
    // latest: if search 5 is running when listing 6 begins, the matches of 5 are dropped on
    // arrival.
    const quint64 listing = ++m_listing;
    m_awaitedSearch.reset();
    const ClipQuery query = m_filter.query(m_searchField->text());
    if (!m_history.searchesAway(query)) {
        list(results());
        if (after == AfterListing::selectFirst)
            selectFirst();
        return;
    }
    // The field and the list stay live while a worker looks; the matches of an older search
    // that come after a newer one was asked for (or after a listing here) are dropped.
    m_awaitedSearch = listing;
    // Remembered so that a later refresh() which overtakes this search can take over its duty to
    // select the first clip.
    m_awaitedAfter = after;
    // Taken by a watcher, so the matches always come on a later turn, even when the worker ends
    // first, and never after the view is gone.
    auto *watcher = new QFutureWatcher<std::optional<QList<Clip>>>(this);
    // Connected before the future is set, so that a search which has already finished is still
    // reported.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, listing, after] {
        watcher->deleteLater();
        const QFuture<std::optional<QList<Clip>>> done = watcher->future();
        if (listing != m_listing || done.isCanceled() || done.resultCount() == 0)
            return;
        std::optional<QList<Clip>> found = done.result();
        // No matches to use: the list stays as it is, and the search still counts as awaited, so
        // the selection it owes passes to the next refresh().
        if (!found)
            return;
        m_awaitedSearch.reset();
        // The worker's matches come in the history's order; the frozen order is applied here, as
        // it stands on their arrival.
        list(ordered(std::move(*found)));
        if (after == AfterListing::selectFirst)
            selectFirst();
    });
    // The query was built on this side, so later changes to the field or the filter don't alter
    // what the worker looks for.
    watcher->setFuture(m_history.resultsLater(query));
}

void ClipboardHistoryView::historyChanged()
{
    // Copies recorded while the panel is hidden cost no listing each.
    if (!isVisible()) {
        // showEvent() makes up for it with a single listing, however many changes came in between.
        m_stale = true;
        return;
    }
    refresh();
}

void ClipboardHistoryView::list(const QList<Clip> &listed)
{
    m_stale = false;
    // The model changes inside the list view's call, which lets the view hold on to the rows it
    // shows while their indexes shift.
    m_list->keepingShownRows([this, &listed] { m_model->setClips(listed); });
    // Given after the clips, so that the selection is matched against the new rows.
    m_model->setSelection(m_selection.selected());
    m_count->setText(QString::number(m_model->rowCount()));
    updateChrome();
    // Sent even when the same ids are selected, because the clips behind them may have changed or
    // left the list.
    Q_EMIT selectionChanged();
}

void ClipboardHistoryView::reset()
{
    m_settingSearch = true;
    m_searchField->clear();
    m_settingSearch = false;
    // Noted before the filter is replaced, so that filterChanged() goes out only for a real
    // change, and only once the list and the selection are settled.
    const bool filterWasSet = !m_filter.isAll();
    m_filter = ClipFilter::all();
    // Every clip, in the history's order: the order frozen now, and (with no search or filter)
    // the list itself.
    const QList<Clip> all = m_history.results(ClipQuery());
    // A search still being worked out is moot.
    ++m_listing;
    // Together with the new listing number, this keeps a search begun before the reset from
    // replacing the list or passing on its selection.
    m_awaitedSearch.reset();
    m_frozenOrder.clear();
    m_frozenOrder.reserve(all.size());
    for (int i = 0; i < all.size(); ++i)
        m_frozenOrder.insert(all.at(i).id, i);
    // Also clears m_stale, so that a panel reset while hidden isn't listed a second time when it
    // shows.
    list(all);
    selectFirst();
    if (filterWasSet)
        Q_EMIT filterChanged(m_filter);
    Q_EMIT startedAfresh();
    // The focus is set on a later turn of the event loop, after whatever the reset is part of has
    // finished; the guarded pointer covers a field that is gone by then.
    QPointer<QLineEdit> field(m_searchField);
    QMetaObject::invokeMethod(
        this,
        [field] {
            if (field)
                field->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

void ClipboardHistoryView::selectFirst()
{
    const QList<Clip> &listed = m_model->clips();
    if (listed.isEmpty()) {
        // With nothing listed, the selection and the focus are both emptied, so neither keeps an
        // id from the former list.
        m_selection.clear();
        showSelection(std::nullopt);
        return;
    }
    m_selection.selectOnly(listed.first().id);
    showSelection(listed.first().id);
}

void ClipboardHistoryView::showSelection(const std::optional<QUuid> &focus)
{
    // Compared before the new focus is stored. The list scrolls only when the focus moves, so
    // clicking the focused row again leaves the view where it is.
    const bool focusMoved = focus != m_focusedID;
    m_focusedID = focus;
    m_model->setSelection(m_selection.selected());
    if (focusMoved && m_focusedID)
        m_list->reveal(m_model->rowOf(*m_focusedID));
    Q_EMIT selectionChanged();
}

void ClipboardHistoryView::updateChrome()
{
    const bool collecting = m_settings ? m_settings->shelfCollectClipboard() : Settings::shelfCollectClipboardDefault;
    m_banner->setVisible(!collecting);

    m_filterChip->setVisible(!m_filter.isAll());
    m_filterChip->setTitle(m_filter.title(m_history));

    const bool listed = m_model->rowCount() > 0;
    m_listStack->setCurrentWidget(listed ? static_cast<QWidget *>(m_list) : m_emptyState);
    if (!listed) {
        // Tells an empty history from a search without matches. "Show All" appears only if there
        // are clips and a filter or a search text that could be hiding them.
        const bool storeEmpty = m_history.clips().isEmpty();
        const QString symbol = storeEmpty ? QStringLiteral("doc.on.clipboard") : QStringLiteral("magnifyingglass");
        m_emptySymbol->setPixmap(Symbol::pixmap(symbol, 34, secondary(palette())));
        // The label holds just a pixmap, from which the symbol's name can't be read back, so the
        // name is kept as a property.
        m_emptySymbol->setProperty("symbol", symbol);
        m_emptyTitle->setText(storeEmpty ? QStringLiteral("Copy something") : QStringLiteral("No matches"));
        m_showAll->setVisible(!storeEmpty && (!m_filter.isAll() || !m_searchField->text().isEmpty()));
    }
}

void ClipboardHistoryView::click(const Clip &clip, Qt::KeyboardModifiers modifiers)
{
    // Ctrl toggles and Shift extends over the listed clips without copying; a plain click (and
    // a Shift click with no listed anchor) selects the clip alone and copies it.
    const AnchoredSelection::Outcome outcome = m_selection.click(clip.id, modifiers, m_model->clips(), &Clip::id);
    // The focus follows every click, including a Ctrl click that takes the clip out of the
    // selection.
    showSelection(clip.id);
    if (outcome == AnchoredSelection::Outcome::selectedAlone)
        copyAndStay(clip);
}

void ClipboardHistoryView::copy(const Clip &clip)
{
    // Copied before closing is requested, so the copy is done by the time any listener hides the
    // panel.
    m_history.copy(clip);
    Q_EMIT closeRequested();
}

void ClipboardHistoryView::copyAndStay(const Clip &clip)
{
    m_history.copy(clip);
    flash(QStringLiteral("Copied"));
}

bool ClipboardHistoryView::handleKey(const ClipboardKey &key)
{
    // A copy of the list, not a reference: copying or deleting below can make the history change
    // and the model take new clips, while this list and references into it stay valid.
    const QList<Clip> listed = m_model->clips();
    switch (key.kind) {
    case ClipboardKey::Kind::quickCopy:
        // Rows count from 1. An unused number returns false, which lets the key travel on as if it
        // weren't a command.
        if (key.row < 1 || key.row > listed.size())
            return false;
        copy(listed.at(key.row - 1));
        return true;
    case ClipboardKey::Kind::up:
        move(-1);
        return true;
    case ClipboardKey::Kind::down:
        move(1);
        return true;
    case ClipboardKey::Kind::copyAndClose:
        if (const std::optional<Clip> clip = focusedClip()) {
            copy(*clip);
            return true;
        }
        return false;
    case ClipboardKey::Kind::togglePin: {
        if (m_selection.isEmpty())
            return false;
        const QList<Clip> selected = selectedClips();
        // One unpinned clip is enough to pin them all; only when all of them are pinned does the
        // key unpin. Two pinned and one not become three pinned, and a second press unpins the
        // three.
        const bool pin = std::any_of(selected.begin(), selected.end(), [](const Clip &c) { return !c.isPinned; });
        m_history.setPinned(m_selection.selected(), pin);
        flash(pin ? QStringLiteral("Pinned") : QStringLiteral("Unpinned"));
        return true;
    }
    case ClipboardKey::Kind::remove: {
        if (m_selection.isEmpty())
            return false;
        // Without a listed focus, the search for the next clip starts from the first row.
        int focused = m_focusedID ? m_model->rowOf(*m_focusedID) : -1;
        if (focused < 0)
            focused = 0;
        std::optional<QUuid> next;
        // Finds the first row below the focus that isn't being deleted. With A, B, C, D listed, B
        // and C selected and the focus on B, it skips C and takes D. If nothing is left below, no
        // clip is selected afterwards.
        for (int row = focused + 1; row < listed.size(); ++row) {
            if (!m_selection.contains(listed.at(row).id)) {
                next = listed.at(row).id;
                break;
            }
        }
        // Copied before the selection is replaced, as it names the clips to delete.
        const QSet<QUuid> doomed = m_selection.selected();
        // The selection moves first, so that the list's refresh already shows the next clip.
        m_selection.setSelected(next ? QSet<QUuid>{*next} : QSet<QUuid>());
        m_focusedID = next;
        m_history.deleteClips(doomed);
        // Since m_focusedID has already been set, this call sees no move of the focus and doesn't
        // scroll; the reveal below does it instead.
        showSelection(m_focusedID);
        if (next)
            m_list->reveal(m_model->rowOf(*next));
        return true;
    }
    }
    return false;
}

void ClipboardHistoryView::move(int step)
{
    const QList<Clip> &listed = m_model->clips();
    if (listed.isEmpty())
        return;
    // No listed focus counts as -1: a step down gives 0, and a step up gives -2, clamped to 0, so
    // both land on the first row. At either end the focus stays put rather than wrapping round.
    const int current = m_focusedID ? m_model->rowOf(*m_focusedID) : -1;
    const int target = std::clamp(current + step, 0, int(listed.size()) - 1);
    const QUuid id = listed.at(target).id;
    m_selection.selectOnly(id);
    showSelection(id);
}

void ClipboardHistoryView::flash(const QString &text)
{
    m_notice = text;
    // Set before the pill is placed, because its size hint, and with it the centring, depends on
    // the text.
    m_noticePill->setText(text);
    m_noticePill->show();
    m_noticePill->raise();
    // A notice already in place only takes the new text; one on its way comes back.
    if (m_noticePresence != 1 || m_noticeMotion.isRunning())
        moveNotice(1, noticeSpring());
    else
        placeNotice();
    m_noticeTimer.start();
}

void ClipboardHistoryView::moveNotice(qreal presence, const MotionCurve &curve)
{
    // Starts from where the pill is now, so a motion that interrupts another doesn't jump. From
    // 0.4 towards 1, a progress of 0.5 gives 0.7.
    const qreal from = m_noticePresence;
    const bool reduced = MotionSettings::reduced();
    m_noticeMotion.start(
        reduced ? MotionCurve::reducedFade() : curve,
        [this, from, presence](qreal progress) {
            m_noticePresence = from + (presence - from) * progress;
            placeNotice();
        },
        [this, presence] {
            // Only a motion that was leaving hides the pill; one that brought it in leaves it on
            // show until the timer ends.
            if (presence <= 0)
                m_noticePill->hide();
        });
}

void ClipboardHistoryView::placeNotice()
{
    // In place, lifted clear of the hint bar; on its way it is lower by what is left to go,
    // down to just below the bottom edge (with reduced motion it stays in place and only fades).
    const QSize size = m_noticePill->sizeHint();
    // In a view 500 high, a pill of 30 rests at 430 and has 70 to travel. At a presence of 0.5 it
    // is 35 lower, at 465; at 0 its top is at 500, just out of view.
    const int rest = height() - noticeLift - size.height();
    const int travel = height() - rest;
    const int drop = MotionSettings::reduced() ? 0 : int(std::lround((1.0 - m_noticePresence) * travel));
    // The opacity is held between 0 and 1 even if a curve runs past its goal; the position isn't,
    // so the pill may then rise a little above its resting place.
    m_noticePill->setOpacity(std::clamp(m_noticePresence, 0.0, 1.0));
    m_noticePill->setGeometry((width() - size.width()) / 2, rest + drop, size.width(), size.height());
}

void ClipboardHistoryView::turnOn()
{
    KAVVO_ASSERT(m_services.turnOnRecording, return);
    // Called before showRequested() goes out, so whoever answers that signal finds the request to
    // record already made.
    m_services.turnOnRecording();
    Q_EMIT showRequested();
}

void ClipboardHistoryView::startDrag(int row)
{
    if (!m_dragProvider || row < 0 || row >= m_model->rowCount())
        return;
    const Clip &clip = m_model->clipAt(row);
    // Dragging a selected row takes the whole selection along, and dragging another row takes that
    // clip alone. The clips are copied here, before exec() runs its own event loop, in which the
    // list may change.
    const QList<Clip> clips = m_selection.contains(clip.id) ? selectedClips() : QList<Clip>{clip};
    QMimeData *data = m_dragProvider(clips);
    if (!data)
        return;
    auto *drag = new QDrag(m_list);
    // The drag takes ownership of the data, so nothing here deletes it.
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void ClipboardHistoryView::showMenu(int row, const QPoint &globalPos)
{
    if (!m_menuProvider || row < 0 || row >= m_model->rowCount())
        return;
    auto *menu = new QMenu(this);
    // popup() returns at once, so the menu has to outlive this call and deletes itself on closing.
    // A menu left empty never opens or closes and is deleted by hand.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The row's clip and the selected clips are passed separately, because the row under the
    // pointer need not be selected.
    m_menuProvider(*menu, m_model->clipAt(row), selectedClips());
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(globalPos);
}

namespace {

// A field of the panel that takes typing of its own: a clip's title, a new tag's name.
bool isEditableField(const QWidget *widget)
{
    const auto *field = qobject_cast<const QLineEdit *>(widget);
    return field && !field->isReadOnly();
}

// Text that is typed rather than a command: printable characters, with no modifier but Shift.
bool isTyping(const QKeyEvent &event)
{
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // Tested before the text, since these two keys edit the search but carry no printable
    // character.
    if (event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete)
        return true;
    const QString text = event.text();
    // A lone space stays with the focused control: it presses a button.
    if (text.isEmpty() || text == QStringLiteral(" "))
        return false;
    // Return, Tab and Escape carry control characters and fail here, so they keep their usual
    // effect on the focused widget.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint(); });
}

} // namespace

void ClipboardHistoryView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Catches up with changes that historyChanged() put off while the view was hidden.
    if (m_stale)
        refresh();
    // Key presses reach whatever in the panel has the focus (a button or a sidebar row after a
    // click); the application's filter sees them all first.
    qApp->installEventFilter(this);
}

void ClipboardHistoryView::hideEvent(QHideEvent *event)
{
    // Keys are watched only while the panel shows; a hidden panel must not act on key presses
    // meant for other windows.
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

bool ClipboardHistoryView::eventFilter(QObject *watched, QEvent *event)
{
    // Qt delivers a key press to the window object before the widget; passing over receivers that
    // aren't widgets keeps one press from being handled twice.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *receiver = static_cast<QWidget *>(watched);
        // Presses in other windows, such as an open menu, are left alone.
        if (receiver->window() == window() && routeKey(*receiver, *static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool ClipboardHistoryView::routeKey(QWidget &receiver, QKeyEvent &event)
{
    // A key goes to the focused widget first, then on to its parents while they leave it unused:
    // only that first delivery counts, so that a field that used the key (and moved the focus
    // with it) isn't followed by its parents using it again.
    const QWidget *focus = QApplication::focusWidget();
    if (focus && focus->window() == window() && focus != &receiver)
        return false;
    // The search field doesn't count as a field of its own: the panel's commands work while one
    // types in it, so the arrows move through the list.
    const bool ownField = &receiver != m_searchField && isEditableField(&receiver);
    const std::optional<ClipboardKey> key = m_keyMap ? m_keyMap(event) : std::nullopt;
    // A clip's title or a tag's name being typed keeps its own Return, arrows and Backspace;
    // only the panel's shortcuts that no field uses act over it.
    const bool panelWide =
        key && (key->kind == ClipboardKey::Kind::quickCopy || key->kind == ClipboardKey::Kind::togglePin);
    // A command that handleKey() turns down isn't swallowed: the press goes on to the test for
    // typing below.
    if (key && (!ownField || panelWide) && handleKey(*key))
        return true;
    if (&receiver == m_searchField || ownField || !isTyping(event))
        return false;
    // Typing anywhere else in the panel goes into the search.
    m_searchField->setFocus(Qt::OtherFocusReason);
    // Sending the event passes it through eventFilter() once more, now with the search field as
    // the receiver. That round returns false at the check above, so the field gets the character
    // and the redirecting ends there.
    QCoreApplication::sendEvent(m_searchField, &event);
    return true;
}

void ClipboardHistoryView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so that the one-pixel outline lies whole inside the view. The corners
    // outside the shape stay unpainted and, with the translucent background, see-through.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, cornerRadius, cornerRadius);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(0.97);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(Surface::withOpacity(Surface::hairline(palette()), 0.6), 1));
    painter.drawPath(shape);
}

void ClipboardHistoryView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitHints();
    // No layout moves the pill, so it is centred and lifted anew for each size, also in the middle
    // of its motion.
    placeNotice();
}

/*
 * Shows the library's results through two stacks: the outer one picks the page, and inside the
 * file browser an inner one picks the grid, the list or an empty state. Both choices are worked
 * out afresh from the model whenever its signals arrive. The page notice, selection bar and trash
 * toast float above the stacks, outside the layout. While an overlay carries an opacity effect,
 * OverlayMotion positions it; at rest, placeOverlays does. The toast's time-out clears it in the
 * model, and the resulting signal makes the view leave.
 */
#include "views/shell/ResultsPane.h"

#include "app/LibraryViewModel.h"
#include "library/actions/TrashFeedback.h"
#include "library/search/ParsedQuery.h"
#include "platform/core/ClockTimer.h"
#include "views/common/ClockAnimation.h"
#include "views/common/MotionSettings.h"
#include "views/dashboard/CleanupView.h"
#include "views/dashboard/DownloadedFromView.h"
#include "views/dashboard/DuplicatesView.h"
#include "views/dashboard/HomeDashboardView.h"
#include "views/design/Surface.h"
#include "views/design/TextStyle.h"
#include "views/library/FileGridView.h"
#include "views/library/FileListView.h"
#include "views/library/InspectorView.h"
#include "views/library/SelectionBar.h"
#include "views/library/TrashToastView.h"
#include "views/shell/EmptyStateView.h"
#include "views/shell/FilterChipBar.h"
#include "views/shell/TextTone.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Kept free below an overlay and, in a narrow pane, on both sides of it.
constexpr int kOverlayInset = 20;

// How the selection bar and the trash notice come and go.
MotionCurve selectionBarSpring()
{
    return MotionCurve::spring(0.3, 0.85);
}
MotionCurve toastSpring()
{
    return MotionCurve::spring(0.35, 0.85);
}

// The coming and going of one overlay: it moves in from below the pane's bottom edge while it
// fades in, and out the same way; with reduced motion it only fades, in its place. Its
// presence (0 gone, 1 in place) is where a newer change takes over from, so a bar that turns
// back halfway turns back from where it is. It lives with its overlay.
class OverlayMotion : public QObject
{
public:
    OverlayMotion(Clock &clock, QWidget *overlay) : QObject(overlay), m_overlay(overlay), m_motion(clock, this)
    {
        // The name is what `of` searches for; without it every call would make another motion,
        // starting from presence 0.
        setObjectName(name());
    }

    // The overlay's motion, made on first use.
    static OverlayMotion *of(Clock &clock, QWidget *overlay)
    {
        // Found by its name: the class has no meta-object of its own to be cast by.
        QObject *motion = overlay->findChild<QObject *>(name(), Qt::FindDirectChildrenOnly);
        // The cast holds because this class gives its name to the child. The clock counts only on
        // the first call; later calls get the motion already made.
        return motion ? static_cast<OverlayMotion *>(motion) : new OverlayMotion(clock, overlay);
    }

    // Moves the overlay to its place (in) or below its parent's bottom edge (out), then runs
    // `done`. The place is asked at every step, so that an overlay whose size or parent
    // changes on the way still lands where it belongs.
    void run(std::function<QRect()> place, bool in, const MotionCurve &spring, std::function<void()> done = {})
    {
        // Read once for the whole run: a change of the setting takes hold with the next one.
        const bool reduced = MotionSettings::reduced();
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_overlay->graphicsEffect());
        // An effect still in place means the overlay is on its way or has left, and it is reused.
        // A new one starts at the current presence, so a first entrance does not flash up at full
        // opacity.
        if (!effect) {
            effect = new QGraphicsOpacityEffect(m_overlay);
            effect->setOpacity(m_presence);
            m_overlay->setGraphicsEffect(effect);
        }
        // A bar turned back at presence 0.4 runs from 0.4 to 0, so at half progress it stands at
        // 0.2 instead of jumping to 1 first.
        const qreal from = m_presence;
        const qreal to = in ? 1.0 : 0.0;
        const auto show = [this, effect, place, reduced](qreal presence) {
            m_presence = presence;
            // A spring may run past 1, which opacity cannot. The position below uses the unclamped
            // value, so the overshoot shows as a small rise above the place.
            effect->setOpacity(std::clamp(presence, 0.0, 1.0));
            const QRect target = place();
            // In a parent 600 high with the place at y 540, the travel is 60: presence 0.25 puts
            // the overlay 45 lower, and presence 1 puts it exactly in place. A place below the
            // edge gives no travel rather than a negative one.
            const int travel = std::max(0, m_overlay->parentWidget()->height() - target.y());
            const int drop = reduced ? 0 : int(std::lround((1.0 - presence) * travel));
            m_overlay->setGeometry(target.translated(0, drop));
        };
        m_overlay->show();
        // Puts the overlay that moved last on top, which is why updateSelectionBar raises the
        // toast again afterwards.
        m_overlay->raise();
        m_motion.start(
            reduced ? MotionCurve::reducedFade() : spring,
            [show, from, to](qreal progress) { show(from + (to - from) * progress); },
            [this, in, done = std::move(done)] {
                // At rest in place the overlay paints itself, without the effect.
                if (in)
                    m_overlay->setGraphicsEffect(nullptr);
                // Comes last, because `done` may hide the overlay or schedule its deletion. After
                // leaving, the effect stays on, ready for the next run to take over.
                if (done)
                    done();
            });
    }

private:
    static QString name() { return QStringLiteral("overlayMotion"); }

    QWidget *m_overlay;
    ClockAnimation m_motion;
    // Starts as gone, so a new overlay's first run brings it in from below the edge.
    qreal m_presence = 0;
};

} // namespace

ResultsPane::Page ResultsPane::pageFor(const LibraryViewModel &model)
{
    // The order of the tests is the order of precedence: the home dashboard wins over a selected
    // tool, and the file browser is what remains when nothing else applies.
    if (model.showsHomeDashboard())
        return Page::homeDashboard;
    if (model.selectedTool() == SidebarTool::cleanup)
        return Page::cleanup;
    if (model.selectedTool() == SidebarTool::duplicates)
        return Page::duplicates;
    if (model.showsDownloadedFrom())
        return Page::downloadedFrom;
    return Page::fileBrowser;
}

ResultsPane::Content ResultsPane::contentFor(const LibraryViewModel &model)
{
    // Comes before the other tests: without a folder, neither a query nor the view mode matters.
    if (model.roots().isEmpty())
        return Content::noFolders;
    // While indexing, an empty result still shows the grid or list, since files may yet arrive.
    // Once indexing ends with no files, an empty query gives noFiles and any other gives
    // noMatches.
    if (model.files().isEmpty() && !model.isIndexing())
        return model.parsedQuery().isEmpty() ? Content::noFiles : Content::noMatches;
    return model.viewMode() == ViewMode::grid ? Content::grid : Content::list;
}

QString ResultsPane::countText(qint64 count, bool indexing, const QLocale &locale)
{
    // Only 1 is singular, so 0 reads "0 files".
    if (count == 1)
        return indexing ? QStringLiteral("1 file so far") : QStringLiteral("1 file");
    // The locale groups the digits, so 1234 becomes "1,234 files" in US English; the words stay
    // English.
    return locale.toString(count) + (indexing ? QStringLiteral(" files so far") : QStringLiteral(" files"));
}

ResultsPane::ResultsPane(LibraryViewModel &model, QWidget *parent)
    : QWidget(parent), m_model(model), m_toastDuration(TrashFeedback::toastDuration)
{
    setObjectName(QStringLiteral("resultsPane"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("resultsPages"));
    layout->addWidget(m_pages);

    m_home = makeHomeDashboard(m_pages);
    m_cleanup = makeCleanupPage(m_pages);
    m_duplicates = makeDuplicatesPage(m_pages);
    m_downloadedFrom = makeDownloadedFromPage(m_pages);
    m_fileBrowser = buildFileBrowser();
    for (QWidget *page : {m_home, m_cleanup, m_duplicates, m_downloadedFrom, m_fileBrowser})
        m_pages->addWidget(page);

    // A child of the pane but not in its layout: it floats over the page without moving it, and
    // placeOverlays has to position it.
    m_pageNotice = new QLabel(this);
    m_pageNotice->setObjectName(QStringLiteral("pageNotice"));
    m_pageNotice->setFont(TextStyles::font(TextStyle::caption));
    m_pageNotice->setTextFormat(Qt::PlainText);
    m_pageNotice->setAutoFillBackground(true);
    m_pageNotice->setContentsMargins(6, 2, 6, 2);
    m_pageNotice->hide();
    applyNoticeColours();

    m_selectionBar = makeSelectionBar(this);
    m_selectionBar->hide();
    // Made before the first updateToast, which stops it unconditionally. It runs on the model's
    // clock, as the overlay motions do.
    m_toastTimer = new ClockTimer(m_model.clock(), this);
    connect(m_toastTimer, &ClockTimer::timeout, this, [this] {
        // A toast that has replaced the timed one has another ID and is left alone. Clearing goes
        // through the model, so updateToast then plays the departure.
        const std::optional<TrashToast> &current = m_model.trashToast();
        if (current && current->id == m_toastID)
            m_model.setTrashToast(std::nullopt);
    });

    // parsedQueryChanged is in this list and the next: the query can change the page and also
    // decides between noFiles and noMatches.
    for (auto changed : {&LibraryViewModel::navigationChanged, &LibraryViewModel::searchTextChanged,
                         &LibraryViewModel::parsedQueryChanged})
        connect(&m_model, changed, this, &ResultsPane::updatePage);
    for (auto changed :
         {&LibraryViewModel::rootsChanged, &LibraryViewModel::filesChanged, &LibraryViewModel::isIndexingChanged,
          &LibraryViewModel::parsedQueryChanged, &LibraryViewModel::viewModeChanged})
        connect(&m_model, changed, this, &ResultsPane::updateContent);
    for (auto changed :
         {&LibraryViewModel::filesChanged, &LibraryViewModel::indexingChanged, &LibraryViewModel::statusMessageChanged})
        connect(&m_model, changed, this, &ResultsPane::updateStatusBar);
    connect(&m_model, &LibraryViewModel::statusMessageChanged, this, &ResultsPane::updatePageNotice);
    connect(&m_model, &LibraryViewModel::isSelectionModeChanged, this, &ResultsPane::updateSelectionBar);
    connect(&m_model, &LibraryViewModel::trashToastChanged, this, &ResultsPane::updateToast);

    updatePage();
    updateContent();
    updateStatusBar();
    // The pane starts with neither bar nor toast, so a selection mode or toast already in the
    // model comes in as if it had just begun.
    updateSelectionBar();
    updateToast();
}

ResultsPane::~ResultsPane()
{
    // The notice goes with the pane: a toast still waiting for its time-out is taken away now.
    disconnect(&m_model, nullptr, this, nullptr);
    // With the model disconnected, clearing the toast cannot call updateToast on a half-destroyed
    // pane. The timer and ID tests leave alone a toast that this pane is not timing. The model has
    // to outlive the pane.
    const std::optional<TrashToast> &current = m_model.trashToast();
    if (m_toastTimer->isActive() && current && current->id == m_toastID)
        m_model.setTrashToast(std::nullopt);
}

QWidget *ResultsPane::pageWidget(Page page) const
{
    switch (page) {
    case Page::homeDashboard:
        return m_home;
    case Page::cleanup:
        return m_cleanup;
    case Page::duplicates:
        return m_duplicates;
    case Page::downloadedFrom:
        return m_downloadedFrom;
    case Page::fileBrowser:
        return m_fileBrowser;
    }
    return nullptr;
}

QWidget *ResultsPane::makeHomeDashboard(QWidget *parent)
{
    auto *home = new HomeDashboardView(m_model, m_model, m_model, m_model.shelf(), parent);
    // The details card shows the inspector of the selected file.
    home->setDetailsFactory([&model = m_model](QWidget *cardParent) -> QWidget * {
        // Makes a separate inspector for the card, owned by `cardParent`. The factory holds a
        // reference to the model and not to the pane, so it needs only the model to be alive when
        // called.
        return new InspectorView(model.selection(), model.results(), model, model, cardParent);
    });
    return home;
}

QWidget *ResultsPane::makeCleanupPage(QWidget *parent)
{
    return new CleanupView(m_model.dashboard(), m_model, parent);
}

QWidget *ResultsPane::makeDuplicatesPage(QWidget *parent)
{
    return new DuplicatesView(m_model.dashboard(), m_model, parent);
}

QWidget *ResultsPane::makeDownloadedFromPage(QWidget *parent)
{
    return new DownloadedFromView(m_model.dashboard(), m_model, parent);
}

QWidget *ResultsPane::makeFileGrid(QWidget *parent)
{
    return new FileGridView(m_model, m_model, m_model, m_model.shelf(), parent);
}

QWidget *ResultsPane::makeFileList(QWidget *parent)
{
    return new FileListView(m_model, m_model, m_model, m_model.shelf(), parent);
}

QWidget *ResultsPane::makeSelectionBar(QWidget *parent)
{
    auto *bar = new SelectionBar(m_model, m_model, parent);
    // The pane brings it in and takes it away.
    bar->setShowsWithMode(false);
    return bar;
}

QWidget *ResultsPane::makeTrashToast(const TrashToast &, QWidget *parent)
{
    // The view reads the notice from the model and keeps to the one it was made for.
    return new TrashToastView(m_model.trash(), m_model, m_model.clock(), parent);
}

QWidget *ResultsPane::buildFileBrowser()
{
    auto *browser = new QWidget(m_pages);
    browser->setObjectName(QStringLiteral("fileBrowser"));
    auto *layout = new QVBoxLayout(browser);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_statusBar = buildStatusBar(browser);
    layout->addWidget(m_statusBar);
    m_chipBar = new FilterChipBar(m_model.results(), m_model, browser);
    layout->addWidget(m_chipBar);

    m_contentStack = new QStackedWidget(browser);
    m_contentStack->setObjectName(QStringLiteral("resultsContent"));
    m_emptyState = new EmptyStateView(m_contentStack);
    // Clearing filters is the one action there is: updateContent passes a button label only for
    // noMatches.
    connect(m_emptyState, &EmptyStateView::actionTriggered, this, [this] { m_model.clearFilters(); });
    m_grid = makeFileGrid(m_contentStack);
    m_list = makeFileList(m_contentStack);
    for (QWidget *content : {static_cast<QWidget *>(m_emptyState), m_grid, m_list})
        m_contentStack->addWidget(content);
    layout->addWidget(m_contentStack, 1);
    return browser;
}

QWidget *ResultsPane::buildStatusBar(QWidget *parent)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("statusBar"));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(8);

    m_countLabel = new QLabel(bar);
    m_countLabel->setObjectName(QStringLiteral("countLabel"));
    m_countLabel->setFont(TextStyles::font(TextStyle::callout));
    layout->addWidget(m_countLabel);

    m_indexingDot = new QLabel(QStringLiteral("·"), bar);
    m_indexingDot->setObjectName(QStringLiteral("indexingDot"));
    layout->addWidget(m_indexingDot);

    m_indexingLabel = new QLabel(bar);
    m_indexingLabel->setObjectName(QStringLiteral("indexingMessage"));
    m_indexingLabel->setFont(TextStyles::font(TextStyle::caption));
    // Messages from the model are shown letter for letter, even if they look like markup.
    m_indexingLabel->setTextFormat(Qt::PlainText);
    m_indexingLabel->setWordWrap(false);
    layout->addWidget(m_indexingLabel);

    // Pushes the status message to the right end, the position placeOverlays copies for the page
    // notice.
    layout->addStretch(1);

    m_statusLabel = new QLabel(bar);
    m_statusLabel->setObjectName(QStringLiteral("statusMessage"));
    m_statusLabel->setFont(TextStyles::font(TextStyle::caption));
    m_statusLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(m_statusLabel);
    // Waits until all four labels exist, since applyTones uses every one of them.
    applyTones();
    return bar;
}

void ResultsPane::applyTones()
{
    TextTones::apply(m_countLabel, TextTone::secondary);
    TextTones::apply(m_indexingDot, TextTone::quaternary);
    TextTones::apply(m_indexingLabel, TextTone::tertiary);
    TextTones::apply(m_statusLabel, TextTone::secondary);
}

void ResultsPane::updatePage()
{
    // Stored before updatePageNotice runs, because that method reads m_page.
    m_page = pageFor(m_model);
    m_pages->setCurrentWidget(pageWidget(m_page));
    updatePageNotice();
}

void ResultsPane::updatePageNotice()
{
    const std::optional<QString> &status = m_model.statusMessage();
    // The file browser shows the message in its own status bar, so the notice serves only the
    // other pages. Changing pages hands the message from one to the other.
    const bool show = status.has_value() && m_page != Page::fileBrowser;
    m_pageNotice->setText(status.value_or(QString()));
    if (show) {
        // The size has to be settled first, because placeOverlays works back from the right edge
        // by the notice's width.
        m_pageNotice->adjustSize();
        placeOverlays();
        m_pageNotice->raise();
    }
    m_pageNotice->setVisible(show);
}

void ResultsPane::applyNoticeColours()
{
    // On the page's own background, so that it reads over whatever lies under it.
    QPalette palette = m_pageNotice->palette();
    // The local variable hides the method of the same name, hence `this->`: the colours come from
    // the pane's palette, not from the label's own.
    palette.setColor(QPalette::Window, Surface::content(this->palette()));
    palette.setColor(QPalette::WindowText, TextTones::color(TextTone::secondary, this->palette()));
    // Changes only the label's palette, so the pane's changeEvent, which calls this method, is not
    // set off again.
    m_pageNotice->setPalette(palette);
}

void ResultsPane::updateContent()
{
    m_content = contentFor(m_model);
    switch (m_content) {
    case Content::noFolders:
        m_emptyState->setContent(QStringLiteral("folder.badge.plus"), QStringLiteral("Choose a folder to get started"),
                                 QStringLiteral("Kavvo only indexes folders you select."));
        m_contentStack->setCurrentWidget(m_emptyState);
        break;
    case Content::noFiles:
        m_emptyState->setContent(QStringLiteral("doc"), QStringLiteral("No files here yet"),
                                 QStringLiteral("Try refreshing or add another folder."));
        m_contentStack->setCurrentWidget(m_emptyState);
        break;
    case Content::noMatches:
        m_emptyState->setContent(QStringLiteral("line.3.horizontal.decrease.circle"), QStringLiteral("No matches"),
                                 QStringLiteral("Clear filters or edit your search."), QStringLiteral("Clear Filters"));
        m_contentStack->setCurrentWidget(m_emptyState);
        break;
    // Grid and list are both built once, in buildFileBrowser; changing the view mode only switches
    // between them.
    case Content::grid:
        m_contentStack->setCurrentWidget(m_grid);
        break;
    case Content::list:
        m_contentStack->setCurrentWidget(m_list);
        break;
    }
}

void ResultsPane::updateStatusBar()
{
    m_countLabel->setText(countText(m_model.files().size(), m_model.isIndexing()));
    // The dot and the message appear together, so the dot does not trail after the count alone.
    const bool showsProgress = m_model.isIndexing() && m_model.indexingMessage().has_value();
    m_indexingDot->setVisible(showsProgress);
    m_indexingLabel->setVisible(showsProgress);
    // Dereferenced only after showsProgress has established that there is a message.
    m_indexingLabel->setText(showsProgress ? *m_model.indexingMessage() : QString());
    const std::optional<QString> &status = m_model.statusMessage();
    m_statusLabel->setVisible(status.has_value());
    m_statusLabel->setText(status.value_or(QString()));
}

void ResultsPane::updateSelectionBar()
{
    const bool show = m_model.isSelectionMode();
    // A repeated signal without a change would otherwise start the motion again.
    if (show == m_selectionBarShown)
        return;
    // Set before the motion starts, since its end callback and placeOverlays both read it.
    m_selectionBarShown = show;
    OverlayMotion *motion = OverlayMotion::of(m_model.clock(), m_selectionBar);
    if (show) {
        motion->run([this] { return overlayGeometry(m_selectionBar); }, true, selectionBarSpring());
        // The notice stays drawn over the bar.
        if (m_toastView)
            m_toastView->raise();
    } else {
        // Selection mode may come back while the bar is leaving. The callback therefore checks the
        // flag again before hiding, and the guarded pointer covers a bar that is already gone.
        QPointer<QWidget> bar = m_selectionBar;
        motion->run([this] { return overlayGeometry(m_selectionBar); }, false, selectionBarSpring(), [this, bar] {
            if (bar && !m_selectionBarShown)
                bar->hide();
        });
    }
}

void ResultsPane::updateToast()
{
    const std::optional<TrashToast> &toast = m_model.trashToast();
    // The same toast reported again keeps its view and its remaining time.
    if (toast && toast->id == m_toastID && m_toastView)
        return;
    // The notice on screen leaves: replaced by a newer one or taken away.
    if (m_toastView) {
        QPointer<QWidget> leaving = m_toastView;
        // Let go before the motion starts: placeOverlays then ignores the leaving view, and a
        // newer toast can come in while the old one goes out.
        m_toastView = nullptr;
        // The motion that calls the last function is a child of the view being removed.
        // deleteLater waits until that call has returned; a direct delete would destroy the motion
        // while it is running.
        OverlayMotion::of(m_model.clock(), leaving)->run([this, leaving] { return leaving ? overlayGeometry(leaving) : QRect(); }, false, toastSpring(), [leaving] {
            if (leaving)
                leaving->deleteLater();
        });
    }
    // The old time-out and ID go together, so neither can act on the toast that follows.
    m_toastTimer->stop();
    m_toastID = QUuid();
    if (!toast)
        return;
    // Set before the view and timer exist, so that the time-out and the destructor recognise this
    // toast as the pane's own.
    m_toastID = toast->id;
    m_toastView = makeTrashToast(*toast, this);
    QPointer<QWidget> toastView = m_toastView;
    OverlayMotion::of(m_model.clock(), m_toastView)->run([this, toastView] { return toastView ? overlayGeometry(toastView) : QRect(); }, true, toastSpring());
    // Counts from the start of the entrance, so the time spent moving in is part of the duration.
    m_toastTimer->start(m_toastDuration);
}

void ResultsPane::undoTrash()
{
    m_model.undoTrash();
}

QRect ResultsPane::overlayGeometry(QWidget *overlay) const
{
    // In a pane of 800 × 600, a hint of 300 × 40 gives x 250, y 540. In a pane 200 wide the width
    // shrinks to 160 at x 20. Below 40 wide it becomes 0, not negative. The height is not limited.
    const QSize hint = overlay->sizeHint().expandedTo(overlay->minimumSize());
    const int width = std::min(hint.width(), std::max(0, this->width() - 2 * kOverlayInset));
    const int height = hint.height();
    return QRect((this->width() - width) / 2, this->height() - kOverlayInset - height, width, height);
}

void ResultsPane::placeOverlays()
{
    // Where the status bar's right end puts the message, 8 down and 16 in from the right, here
    // clear of the page's scroll bar too.
    const int right = 16 + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // The margins are taken back so that the text lines up, not the box around it. With a pane 800
    // wide, a scroll bar of 14 and a notice of 100, `right` is 30 and x is 676: the box ends at
    // 776 and its text at 770. The top comes to 8 − 2 = 6.
    m_pageNotice->move(width() - right - m_pageNotice->width() + m_pageNotice->contentsMargins().right(),
                       8 - m_pageNotice->contentsMargins().top());
    // An opacity effect means a motion is under way, and it asks for the place itself at every
    // step. Setting the geometry here as well would make the overlay jump to its end position.
    if (m_selectionBarShown && !m_selectionBar->graphicsEffect())
        m_selectionBar->setGeometry(overlayGeometry(m_selectionBar));
    if (m_toastView && !m_toastView->graphicsEffect())
        m_toastView->setGeometry(overlayGeometry(m_toastView));
}

void ResultsPane::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Surface::content(palette()));
}

bool ResultsPane::event(QEvent *event)
{
    // The base class goes first, so the pane's own layout has handled the request before the
    // overlays are placed over it.
    const bool handled = QWidget::event(event);
    // An overlay whose content changed (the bar's Select All coming or going) asks for another
    // size: it keeps its place, centred above the bottom edge.
    if (event->type() == QEvent::LayoutRequest)
        placeOverlays();
    return handled;
}

void ResultsPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Overlays on the move are skipped here and pick up the new size at their next step.
    placeOverlays();
}

void ResultsPane::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The notice holds copies of colours worked out from the pane's palette, so they have to be
    // worked out again when it changes.
    if (event->type() == QEvent::PaletteChange) {
        applyTones();
        applyNoticeColours();
    }
}

/*
 * Builds and runs the expanded face of a shelf: a header above either an empty state or the item
 * grid, with a divider and the export footer below. Paste and the removal of the selection only
 * call the ShelfStore; its itemsChanged and selectionChanged signals then lead to refreshItems and
 * refreshSelection, so the widgets follow the store's state and not the click handlers. The drag
 * state arrives separately, from ShelfViewState through refreshTargeted. The animations share one
 * clock, and both the running count and the picture of the vanishing remove button start from the
 * value painted at that moment.
 */
#include "shelf/views/ShelfView.h"

#include "platform/core/SystemClock.h"
#include "platform/desktop/DesktopServices.h"
#include "shelf/model/ShelfStore.h"
#include "shelf/views/ShelfActionsMenu.h"
#include "shelf/views/ShelfCircleButton.h"
#include "shelf/views/ShelfExportFooter.h"
#include "shelf/views/ShelfGrid.h"
#include "shelf/views/ShelfNameField.h"
#include "shelf/views/ShelfViewState.h"
#include "views/common/ClockAnimation.h"
#include "views/common/MotionSettings.h"
#include "views/design/ShortcutText.h"
#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/SystemColor.h"
#include "views/design/TextStyle.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kEmptySymbolSide = 40;

} // namespace

// The order matters: the clock must be settled before the animations and the grid take a reference
// to it, and the three refresh calls come after the widgets are built because they use the count,
// the grid, the divider and the footer without checking that they exist.
ShelfView::ShelfView(ShelfStore &shelf, ShelfViewState &state, ShelfViewServices services,
                     std::function<void()> collapse, QWidget *parent)
    : QWidget(parent), m_shelf(&shelf), m_state(&state), m_services(std::move(services)),
      m_collapse(std::move(collapse))
{
    setObjectName(QStringLiteral("shelfView"));
    // A clock made here is also written into the view's copy of the services, so the name field
    // and the actions menu, which are handed that copy, receive the same clock as the grid.
    if (!m_services.clock) {
        m_ownClock = std::make_unique<SystemClock>();
        m_services.clock = m_ownClock.get();
    }
    m_clock = m_services.clock;
    m_removeFade = new ClockAnimation(*m_clock, this);
    m_removeGoingFade = new ClockAnimation(*m_clock, this);
    m_countMotion = new ClockAnimation(*m_clock, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());

    m_content = new QStackedWidget(this);
    m_content->setObjectName(QStringLiteral("shelfContent"));
    m_content->addWidget(makeEmptyState());
    ShelfItemMenu::Actions actions;
    // The callbacks are given to other objects, so they hold a guarded pointer instead of a bare
    // this; once the view is gone they do nothing.
    const QPointer<ShelfView> self(this);
    actions.preview = [self](const ShelfItem &item) {
        if (self && self->m_services.preview && item.fileURL())
            self->m_services.preview({*item.fileURL()}, 0);
    };
    actions.reveal = [self](const ShelfItem &item) {
        if (self && !item.filePath().isEmpty())
            self->reveal({item.filePath()});
    };
    m_grid = new ShelfGrid(shelf, *m_clock, m_services.thumbnails, actions, m_content);
    m_content->addWidget(m_grid);
    column->addWidget(m_content, 1);

    m_divider = new QFrame(this);
    m_divider->setObjectName(QStringLiteral("footerDivider"));
    m_divider->setFixedHeight(1);
    m_divider->setAutoFillBackground(true);
    column->addWidget(m_divider);
    m_footer = new ShelfExportFooter(shelf, *m_clock, [self](const QStringList &paths) {
        if (self)
            self->reveal(paths);
    }, this);
    column->addWidget(m_footer);

    connect(&shelf, &ShelfStore::itemsChanged, this, &ShelfView::refreshItems);
    connect(&shelf, &ShelfStore::selectionChanged, this, &ShelfView::refreshSelection);
    connect(&state, &ShelfViewState::targetedChanged, this, &ShelfView::refreshTargeted);
    // The signals report only later changes, so the state the shelf already has is read once by
    // hand.
    refreshItems();
    refreshSelection();
    refreshTargeted();
    QPalette divider = m_divider->palette();
    divider.setColor(QPalette::Window, Surface::hairline(palette()));
    m_divider->setPalette(divider);
}

// The grid is a child widget and is deleted only afterwards, in QWidget's own destructor, so it
// can still be asked here to close its note.
ShelfView::~ShelfView()
{
    m_grid->closeNote();
}

QString ShelfView::removeTitle(qsizetype selected)
{
    return QStringLiteral("Remove %1").arg(selected);
}

QWidget *ShelfView::makeHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("shelfHeader"));
    header->setFixedHeight(36);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(10, 10, 10, 0);
    row->setSpacing(8);
    const QPointer<ShelfView> self(this);
    row->addWidget(new ShelfCircleButton(QStringLiteral("chevron.down"), QStringLiteral("Collapse Shelf"), [self] {
        if (self && self->m_collapse)
            self->m_collapse();
    }, header));
    auto *name = new ShelfNameField(*m_shelf, *m_state, m_services, TextStyles::font(TextStyle::headline), header);
    name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(name);

    m_count = new QLabel(header);
    m_count->setObjectName(QStringLiteral("countBadge"));
    QFont countFont = TextStyles::font(TextStyle::caption, QFont::DemiBold);
    m_count->setFont(countFont);
    m_count->setAlignment(Qt::AlignCenter);
    m_count->setContentsMargins(6, 1, 6, 1);
    // Half the badge's height, which is the text height plus the 1 px margins above and below,
    // gives it round ends: a text height of 14 makes (14 + 2) / 2 = 8.
    const int radius = (QFontMetrics(countFont).height() + 2) / 2;
    m_count->setStyleSheet(QStringLiteral("QLabel#countBadge { background: rgba(255, 255, 255, 26); border-radius: %1px; }")
                               .arg(radius));
    row->addWidget(m_count);
    row->addStretch();

    m_remove = new QToolButton(header);
    m_remove->setObjectName(QStringLiteral("removeSelectedButton"));
    m_remove->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_remove->setIcon(Symbol::icon(QStringLiteral("minus.circle")));
    m_remove->setIconSize(QSize(12, 12));
    m_remove->setFont(TextStyles::font(TextStyle::caption, QFont::DemiBold));
    m_remove->setToolTip(QStringLiteral("Take the selected items off the Shelf (%1). Files are not deleted.")
                             .arg(shortcutText(QKeySequence(Qt::Key_Backspace))));
    m_remove->setAutoRaise(false);
    // The header is built before the grid exists, so m_grid is read only when the button is
    // clicked. The removal runs inside withMotion so that it is paired with the grid's removal
    // motion.
    connect(m_remove, &QToolButton::clicked, this, [this] {
        if (m_shelf)
            m_grid->withMotion(ShelfGrid::removalMotion(), [this] { m_shelf->removeSelected(); });
    });
    // The effect is enabled only for fading in. While it is disabled the button paints directly at
    // full strength, and removeButtonOpacity relies on this by taking a disabled effect as 1.
    m_removeOpacity = new QGraphicsOpacityEffect(m_remove);
    m_removeOpacity->setOpacity(1);
    m_removeOpacity->setEnabled(false);
    m_remove->setGraphicsEffect(m_removeOpacity);
    row->addWidget(m_remove);
    row->addWidget(new ShelfActionsMenu(*m_shelf, m_services, {}, header));
    return header;
}

QWidget *ShelfView::makeEmptyState()
{
    // Made without a parent; the stacked widget takes ownership when the constructor adds it.
    m_empty = new QWidget;
    m_empty->setObjectName(QStringLiteral("emptyState"));
    auto *column = new QVBoxLayout(m_empty);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addStretch();
    m_emptySymbol = new QLabel(m_empty);
    m_emptySymbol->setObjectName(QStringLiteral("emptySymbol"));
    m_emptySymbol->setAlignment(Qt::AlignCenter);
    column->addWidget(m_emptySymbol, 0, Qt::AlignHCenter);
    auto *title = new QLabel(QStringLiteral("Drop files here"), m_empty);
    title->setObjectName(QStringLiteral("emptyTitle"));
    title->setFont(TextStyles::font(TextStyle::title3, QFont::DemiBold));
    column->addWidget(title, 0, Qt::AlignHCenter);
    m_paste = new QPushButton(QStringLiteral("Paste"), m_empty);
    m_paste->setObjectName(QStringLiteral("pasteButton"));
    connect(m_paste, &QPushButton::clicked, this, [this] {
        if (m_shelf)
            m_shelf->addFromPasteboard();
    });
    column->addWidget(m_paste, 0, Qt::AlignHCenter);
    column->addStretch();
    return m_empty;
}

// Chooses the page and brings the count up to date. The number counts only when the badge was
// already showing, the shelf still holds items, the total changed and motion isn't reduced;
// otherwise a new number is set at once.
void ShelfView::refreshItems()
{
    if (!m_shelf)
        return;
    const bool empty = m_shelf->items().isEmpty();
    m_content->setCurrentWidget(empty ? m_empty : static_cast<QWidget *>(m_grid));
    // isHidden looks at the badge's own flag, not at whether the panel is on screen, and must be
    // read before setVisible changes it.
    const bool wasShown = !m_count->isHidden();
    m_count->setVisible(!empty);
    const qsizetype count = m_shelf->items().size();
    // The target is kept apart from the number shown, because during a count the two differ. It
    // starts at -1, so the first refresh counts as a change even for an empty shelf.
    const qsizetype before = m_countTarget;
    m_countTarget = count;
    if (wasShown && !empty && count != before && !MotionSettings::reduced()) {
        // Counting from the number shown, which may be half-way through an earlier count.
        const qsizetype from = m_shownCount;
        // From 3 to 8, progress 0.5 gives 3 + round(2.5) = 6; if the shelf then drops to 2 items,
        // the next count runs from 6 down to 2. The clamp keeps a spring that overshoots from
        // showing a number beyond the target.
        m_countMotion->start(ShelfGrid::itemsMotion(), [this, from, count](qreal progress) {
            m_shownCount = from + qsizetype(std::llround(double(count - from) * std::clamp(double(progress), 0.0, 1.0)));
            m_count->setText(QString::number(m_shownCount));
        });
    } else if (count != before || !wasShown || empty) {
        // Stopping first keeps an earlier count from overwriting the number. When the total is
        // unchanged on a filled shelf neither branch runs, so a count under way carries on to its
        // end.
        m_countMotion->stop();
        m_shownCount = count;
        m_count->setText(QString::number(count));
    }
    m_divider->setVisible(!empty);
    m_footer->setVisible(!empty);
}

void ShelfView::refreshSelection()
{
    if (!m_shelf)
        return;
    const qsizetype selected = m_shelf->selection().size();
    const bool wasShown = !m_remove->isHidden();
    const bool shown = selected > 0;
    if (wasShown && !shown && m_remove->isVisible()) {
        // The button leaves its place in the row at once; a picture of it fades out there.
        auto *going = new QLabel(m_remove->parentWidget());
        going->setObjectName(QStringLiteral("removeSelectedFadingOut"));
        going->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Grabbed before the button is hidden and retitled below, so the picture keeps the old
        // title and not "Remove 0".
        going->setPixmap(m_remove->grab());
        going->setGeometry(m_remove->geometry());
        auto *opacity = new QGraphicsOpacityEffect(going);
        // A button caught half-way through fading in hands its opacity on: starting from 0.4, the
        // picture is at 0.4 * (1 - 0.5) = 0.2 half-way through its own fade.
        opacity->setOpacity(m_removeOpacity->isEnabled() ? m_removeOpacity->opacity() : 1.0);
        going->setGraphicsEffect(opacity);
        going->show();
        // Only one picture may exist at a time, so one left from an earlier fade goes before its
        // pointer is replaced.
        delete m_removeGoing;
        m_removeGoing = going;
        const qreal from = opacity->opacity();
        // The opacity effect belongs to the label and dies with it, so this one guard covers both
        // pointers in the step below.
        const QPointer<QLabel> label(going);
        m_removeGoingFade->start(
            ShelfGrid::selectionMotion(),
            [label, opacity, from](qreal progress) {
                if (label)
                    opacity->setOpacity(std::clamp(from * (1 - progress), 0.0, 1.0));
            },
            [label] { delete label; });
        m_removeFade->stop();
    }
    m_remove->setVisible(shown);
    m_remove->setText(removeTitle(selected));
    if (!wasShown && shown) {
        // Set to 0 before the effect is enabled, so the button doesn't flash at full strength
        // first.
        m_removeOpacity->setOpacity(0);
        m_removeOpacity->setEnabled(true);
        m_removeFade->start(
            ShelfGrid::selectionMotion(),
            [this](qreal progress) { m_removeOpacity->setOpacity(std::clamp(progress, 0.0, 1.0)); },
            [this] { m_removeOpacity->setEnabled(false); });
    }
}

qreal ShelfView::removeButtonOpacity() const
{
    if (m_remove->isHidden())
        return 0;
    return m_removeOpacity->isEnabled() ? m_removeOpacity->opacity() : 1.0;
}

// The tint is painted into the pixmap, so the symbol has to be drawn again for a new palette as
// well as for a new drag state. Without a state object it counts as not targeted.
void ShelfView::refreshTargeted()
{
    const bool targeted = m_state && m_state->isTargeted();
    const QColor tint = targeted ? palette().color(QPalette::Highlight) : SystemColors::tint(Tint::secondary, palette());
    m_emptySymbol->setPixmap(
        Symbol::pixmap(targeted ? QStringLiteral("tray.and.arrow.down.fill") : QStringLiteral("tray.and.arrow.down"),
                       kEmptySymbolSide, tint));
    m_emptySymbol->setProperty("targeted", targeted);
}

// Goes through the shelf's own desktop services, not those in m_services, and does nothing when
// the shelf, its services or the paths are missing.
void ShelfView::reveal(const QStringList &paths)
{
    if (m_shelf && m_shelf->desktopServices() && !paths.isEmpty())
        m_shelf->desktopServices()->reveal(paths);
}

void ShelfView::keyPressEvent(QKeyEvent *event)
{
    // Return is the footer's default action, for keys that nothing inside the view took.
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad carries KeypadModifier, which is masked out so that it works like
    // Return; with Shift or Ctrl held the key goes on to QWidget. So it does when runDefaultAction
    // returns false, and that call is made only after the other tests pass.
    if (isReturn && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && m_shelf
        && !m_shelf->items().isEmpty() && m_footer->runDefaultAction()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ShelfView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        refreshTargeted();
        // The divider has a palette colour of its own, set from the view's palette, so it must be
        // worked out again here.
        QPalette divider = m_divider->palette();
        divider.setColor(QPalette::Window, Surface::hairline(palette()));
        m_divider->setPalette(divider);
    }
}

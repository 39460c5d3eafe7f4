/*
 * Builds the capsule and keeps it in step with the trash model. The follow method adopts the first
 * notice it meets by its id, starts the timer and then refreshes the text whenever that same
 * notice changes. The Undo button and the timer act on the model only through the commands, and
 * only while isCurrent holds. Once the id no longer matches, end cuts the connection for good, so
 * a view is never reused for a second notice.
 */
#include "views/library/TrashToastView.h"

#include "app/LibraryCommands.h"
#include "app/TrashState.h"
#include "library/actions/TrashFeedback.h"
#include "platform/core/ClockTimer.h"
#include "views/common/MiddleElidedLabel.h"
#include "views/common/MotionSettings.h"
#include "views/common/OneElementAccessible.h"
#include "views/design/ShortcutText.h"
#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr QMargins kPadding(16, 10, 16, 10);
constexpr int kSpacing = 8;
constexpr int kSymbolSide = 16;

} // namespace

TrashToastView::TrashToastView(const TrashState &trash, LibraryCommands &commands, Clock &clock, QWidget *parent)
    : TrashToastView(trash, commands, clock, TrashFeedback::toastDuration, parent)
{ }

TrashToastView::TrashToastView(const TrashState &trash, LibraryCommands &commands, Clock &clock,
                               std::chrono::milliseconds timeout, QWidget *parent)
    : FloatingCapsule(Shadow{12, 4, 0.12}, kPadding, parent), m_trash(&trash), m_commands(commands), m_timeout(timeout),
      m_bounce(clock)
{
    OneElementAccessible::mark(this);
    setObjectName(QStringLiteral("trashToast"));
    // The limit is meant for the capsule alone, so the room its shadow takes is added.
    setMaximumWidth(maximumCapsuleWidth + shadowMargins().left() + shadowMargins().right());

    auto *row = new QHBoxLayout;
    row->setSpacing(kSpacing);
    row->setContentsMargins(0, 0, 0, 0);

    m_symbol = new QLabel(this);
    m_symbol->setObjectName(QStringLiteral("trashToastSymbol"));
    m_symbol->setAccessibleName(QStringLiteral("Trash"));
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);

    m_message = new MiddleElidedLabel(this);
    m_message->setObjectName(QStringLiteral("trashToastMessage"));
    m_message->setFont(TextStyles::font(TextStyle::callout, QFont::Medium));
    row->addWidget(m_message, 1, Qt::AlignVCenter);

    m_undo = new QPushButton(QStringLiteral("Undo"), this);
    m_undo->setObjectName(QStringLiteral("trashToastUndo"));
    m_undo->setAccessibleName(QStringLiteral("Undo"));
    m_undo->setToolTip(QStringLiteral("Put back (%1)").arg(shortcutText(QKeySequence(Qt::CTRL | Qt::Key_Z))));
    m_undo->setFont(TextStyles::font(TextStyle::callout, QFont::DemiBold));
    m_undo->setFlat(true);
    m_undo->setAutoDefault(false);
    // A click on Undo leaves the keyboard focus where it was.
    m_undo->setFocusPolicy(Qt::NoFocus);
    m_undo->setCursor(Qt::PointingHandCursor);
    m_undo->setForegroundRole(QPalette::Highlight);
    m_undo->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0 2px; color: palette(highlight); }"));
    row->addWidget(m_undo, 0, Qt::AlignVCenter);
    // The cast relies on FloatingCapsule having installed a QVBoxLayout.
    static_cast<QVBoxLayout *>(layout())->addLayout(row);

    // The undo puts back the library's last move: only the notice of that move offers it.
    connect(m_undo, &QPushButton::clicked, this, [this] {
        if (isCurrent())
            m_commands.undoTrash();
    });

    m_timer = new ClockTimer(clock, this);
    m_timer->setObjectName(QStringLiteral("trashToastTimer"));
    connect(m_timer, &ClockTimer::timeout, this, &TrashToastView::expire);

    connect(&trash, &TrashState::changed, this, [this](TrashState::Changes what) {
        if (what & TrashState::Change::toast)
            follow();
    });
    // Hidden explicitly, the view stays out of sight when its parent is shown, until a notice
    // comes. The follow call has to be last because it uses the labels and the timer, and picks up
    // a notice that is already there.
    hide();
    follow();
}

// An active timer means that a notice was adopted and has neither run out nor been replaced.
TrashToastView::~TrashToastView()
{
    // Going away while the notice is still up ends its time at once.
    if (m_trash && m_timer->isActive())
        expire();
}

void TrashToastView::follow()
{
    const std::optional<TrashToast> &toast = m_trash->trashToast();
    if (!toast && !m_shownID)
        return;
    // A notice taken away hides the view at once; a replaced one leaves it visible with its old
    // text, so that it can still fade out.
    if (m_shownID && !isCurrent()) {
        if (!toast)
            hide();
        end();
        return;
    }
    m_symbol->setPixmap(
        Symbol::pixmap(QStringLiteral("trash.fill"), kSymbolSide, palette().color(QPalette::PlaceholderText)));
    m_message->setText(toast->message());
    m_undo->setVisible(toast->canUndo);
    setAccessibleName(toast->message());
    // The time starts only at adoption: a later change of the same notice updates the text without
    // making it stay longer.
    if (!m_shownID) {
        m_shownID = toast->id;
        m_timer->start(m_timeout);
    }
    show();
    raise();
}

bool TrashToastView::isCurrent() const
{
    // Notices are compared by id, so two moves with the same message still count as different.
    return m_trash && m_shownID && m_trash->trashToast() && m_trash->trashToast()->id == *m_shownID;
}

void TrashToastView::end()
{
    m_timer->stop();
    // This has to come before the pointer is cleared, as it needs the model to disconnect from.
    if (m_trash)
        disconnect(m_trash, nullptr, this, nullptr);
    m_trash.clear();
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TrashToastView::expire()
{
    m_timer->stop();
    // The view does not hide itself here; that is left to follow when the model's notice goes.
    if (isCurrent())
        m_commands.dismissTrashToast();
}

int TrashToastView::bounceOffset(qreal progress)
{
    // Down and back up in the first two thirds, then a small rebound that settles in place.
    const qreal p = std::clamp(progress, 0.0, 1.0);
    constexpr qreal dip = 2.0 / 3.0;
    // With a depth of 5, progress 1/3 gives 5 pixels down, and 5/6 gives about 1.5 pixels up
    // before rounding. Both parts are 0 at 2/3, so the symbol does not jump between them.
    if (p < dip)
        return int(std::lround(bounceDepth * std::sin(std::numbers::pi * p / dip)));
    return int(std::lround(-0.3 * bounceDepth * std::sin(std::numbers::pi * (p - dip) / (1 - dip))));
}

void TrashToastView::showEvent(QShowEvent *event)
{
    FloatingCapsule::showEvent(event);
    ++m_landed;
    bounce();
}

void TrashToastView::bounce()
{
    if (MotionSettings::reduced())
        return;
    // The symbol moves about the place its row gives it.
    if (layout())
        layout()->activate();
    m_bounce.stop();
    const QPoint rest = m_symbol->pos();
    // Each step is measured from the captured resting place, not from the last position, so
    // rounding does not add up.
    m_bounce.start(MotionCurve::easeInOut(bounceDuration), [this, rest](qreal progress) {
        m_symbol->move(rest + QPoint(0, bounceOffset(progress)));
    });
}

/*
 * Builds the details card around an inspector it is handed, and floats a round close button over
 * it. The inspector sits in the layout, while the button is placed by hand at every resize, since
 * it overlaps the inspector's area. A click on the button clears the selection through the
 * library's commands; the card neither hides itself nor keeps a selection of its own.
 */
#include "views/dashboard/HomeDetailsCard.h"

#include "app/LibraryCommands.h"
#include "views/dashboard/HomeCard.h"
#include "views/dashboard/HomeLabel.h"
#include "views/design/CardChrome.h"
#include "views/design/Surface.h"
#include "views/design/Symbol.h"

#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kInspectorTop = 16;
constexpr int kCloseSide = 22;
constexpr int kCloseInset = 8;

// The round close button: the cross on a faint disc.
class CloseButton : public QToolButton
{
public:
    explicit CloseButton(QWidget *parent) : QToolButton(parent)
    {
        setFixedSize(kCloseSide, kCloseSide);
        setCursor(Qt::PointingHandCursor);
        // Reachable with Tab, while a click leaves the keyboard focus where it was.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? Surface::selection(palette()) : Surface::well(palette()));
        painter.drawEllipse(QRectF(rect()));
        if (hasFocus()) {
            painter.setPen(QPen(Surface::withOpacity(palette().color(QPalette::Highlight), 0.7), 1.5));
            painter.setBrush(Qt::NoBrush);
            // The ring lies one pixel inside the disc so that the widget's edge doesn't clip its
            // 1.5 pixel stroke.
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
        const int side = 10;
        painter.drawPixmap(
            (width() - side) / 2, (height() - side) / 2,
            Symbol::pixmap(QStringLiteral("xmark"), side, HomeLabel::color(HomeLabel::Tone::secondary, palette())));
    }
};

} // namespace

HomeDetailsCard::HomeDetailsCard(LibraryCommands &commands, QWidget *inspector, QWidget *parent)
    : QWidget(parent), m_commands(commands), m_inspector(inspector)
{
    setObjectName(QStringLiteral("homeDetails"));
    new CardChrome(this, false);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(HomeCard::kPadding, HomeCard::kPadding + kInspectorTop, HomeCard::kPadding,
                              HomeCard::kPadding);
    m_inspector->setParent(this);
    m_inspector->setMinimumHeight(kMinimumInspectorHeight);
    stack->addWidget(m_inspector, 0, Qt::AlignTop);
    stack->addStretch();

    m_close = new CloseButton(this);
    m_close->setObjectName(QStringLiteral("closeDetailsButton"));
    m_close->setToolTip(QStringLiteral("Close details (Esc)"));
    m_close->setAccessibleName(QStringLiteral("Close details"));
    connect(m_close, &QToolButton::clicked, this, [this] { m_commands.select(std::nullopt); });
    m_close->raise();
}

void HomeDetailsCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The button spans kPadding + 8 to kPadding + 30 from the top and the inspector starts at
    // kPadding + 16, so they overlap by 14 pixels; raising the button keeps it visible and
    // clickable.
    m_close->move(width() - HomeCard::kPadding - kCloseInset - kCloseSide, HomeCard::kPadding + kCloseInset);
    m_close->raise();
}

/*
 * Shows the current search filters as a row of removable chips and keeps the row in step with the
 * results state. A chip's remove button only sends a command. The chips on screen change when the
 * state reports new ones, which deletes and recreates them all. The bar's height is fixed by hand:
 * it is recomputed after each rebuild and whenever the row's layout asks for a new pass. Colours
 * come from the palette, so the icons are made again when it changes, while the dots pick it up as
 * they are painted.
 */
#include "views/shell/FilterChipBar.h"

#include "app/LibraryCommands.h"
#include "app/ResultsState.h"
#include "views/design/Symbol.h"
#include "views/design/SystemColor.h"
#include "views/design/TextStyle.h"
#include "views/shell/TextTone.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace {

// The dot starts at x = 10 and ends at 16. The chip's left margin of 10 + 6 + 6 = 22 then leaves 6
// pixels before the label, so the 10 in the margin and the 10 in paintEvent must change together.
constexpr int kDotSide = 6;

// One chip: a dot in the chip's accent, its label and a remove button, on a capsule.
class Chip : public QWidget
{
public:
    // The chip keeps its own copy of the filter, since paintEvent needs it for the accent long
    // after the model's list may have changed.
    Chip(const FilterChip &chip, QWidget *parent) : QWidget(parent), m_chip(chip)
    {
        setObjectName(QStringLiteral("filterChip"));
        setProperty("chipID", chip.id);
        setAccessibleName(chip.label);
        auto *layout = new QHBoxLayout(this);
        // Room for the dot on the left.
        layout->setContentsMargins(10 + kDotSide + 6, 5, 10, 5);
        layout->setSpacing(6);

        auto *label = new QLabel(chip.label, this);
        label->setObjectName(QStringLiteral("filterChipLabel"));
        label->setFont(TextStyles::font(TextStyle::caption, QFont::Medium));
        layout->addWidget(label);

        m_remove = new QToolButton(this);
        m_remove->setObjectName(QStringLiteral("removeChipButton"));
        m_remove->setAutoRaise(true);
        m_remove->setCursor(Qt::ArrowCursor);
        m_remove->setAccessibleName(QStringLiteral("Remove ") + chip.label);
        m_remove->setToolTip(QStringLiteral("Remove ") + chip.label);
        m_remove->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
        paintIcon();
        layout->addWidget(m_remove);
    }

    QToolButton *removeButton() const { return m_remove; }
    const FilterChip &chip() const { return m_chip; }

    void paintIcon()
    {
        // The cross follows the height of the caption's capitals but never drops below 8 pixels: a
        // cap height of 7 gives 9, one of 5 would give 7 and is raised to 8.
        const int side = std::max(8, QFontMetrics(TextStyles::font(TextStyle::caption2, QFont::Bold)).capHeight() + 2);
        m_remove->setIconSize(QSize(side, side));
        m_remove->setIcon(
            Symbol::pixmap(QStringLiteral("xmark"), side, TextTones::color(TextTone::secondary, palette())));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF capsule = QRectF(rect());
        // Half the height as radius makes both ends full half circles at any font size.
        const qreal radius = capsule.height() / 2;
        QColor fill = TextTones::color(TextTone::quaternary, palette());
        // Halves the tone's own opacity instead of setting a fixed one, so a tone at 0.2 is
        // painted at 0.1.
        fill.setAlphaF(fill.alphaF() * 0.5);
        painter.setBrush(fill);
        painter.drawRoundedRect(capsule, radius, radius);
        painter.setBrush(FilterChipBar::chipAccent(m_chip, palette()));
        // Centred vertically with a floating-point division, so odd heights work too: a chip 25
        // high puts the dot at y = 9.5.
        painter.drawEllipse(QRectF(10, (height() - kDotSide) / 2.0, kDotSide, kDotSide));
    }

private:
    FilterChip m_chip;
    QToolButton *m_remove = nullptr;
};

} // namespace

FilterChipBar::FilterChipBar(const ResultsState &results, LibraryCommands &commands, QWidget *parent)
    : QScrollArea(parent), m_results(results), m_commands(commands)
{
    setObjectName(QStringLiteral("chipBar"));
    setAccessibleName(QStringLiteral("Filters"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);

    m_row = new QWidget(this);
    m_row->setObjectName(QStringLiteral("chipRow"));
    m_row->setAutoFillBackground(false);
    m_layout = new QHBoxLayout(m_row);
    m_layout->setContentsMargins(16, 0, 16, 8);
    m_layout->setSpacing(8);
    // Takes the spare width to the right of the chips, which keeps them packed to the left. It
    // stays the last item, as rebuild inserts before it.
    m_layout->addStretch();
    setWidget(m_row);
    // The filter is how the bar learns of the row's layout requests, which are delivered to the
    // row and not to the bar.
    m_row->installEventFilter(this);

    connect(&m_results, &ResultsState::changed, this, [this](ResultsState::Changes what) {
        if (what & ResultsState::Change::chips)
            rebuild();
    });
    rebuild();
}

// Each kind of filter has its own overload and there is no catch-all, so a kind newly added to the
// variant fails to compile here until it is given a colour.
QColor FilterChipBar::chipAccent(const FilterChip &chip, const QPalette &palette)
{
    struct Visitor
    {
        const QPalette &palette;
        QColor operator()(const FilterChip::Category &kind) const
        {
            return SystemColors::tint(CaseTraits<FileCategory>::table.tint(kind.category), palette);
        }
        QColor operator()(const FilterChip::Zip &) const { return SystemColors::color(SystemColor::orange, palette); }
        QColor operator()(const FilterChip::MinSize &) const
        {
            return SystemColors::color(SystemColor::green, palette);
        }
        QColor operator()(const FilterChip::MaxSize &) const
        {
            return SystemColors::color(SystemColor::green, palette);
        }
        QColor operator()(const FilterChip::ModifiedRange &) const
        {
            return SystemColors::color(SystemColor::orange, palette);
        }
        QColor operator()(const FilterChip::Keyword &) const { return SystemColors::tint(Tint::secondary, palette); }
    };
    return std::visit(Visitor{palette}, chip.kind);
}

QList<QWidget *> FilterChipBar::chipWidgets() const
{
    QList<QWidget *> chips;
    for (int i = 0; i < m_layout->count(); ++i) {
        // The trailing stretch is a layout item without a widget, so it is skipped.
        if (QWidget *widget = m_layout->itemAt(i)->widget())
            chips.append(widget);
    }
    return chips;
}

void FilterChipBar::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        for (QWidget *chip : chipWidgets())
            static_cast<Chip *>(chip)->paintIcon();
    }
}

void FilterChipBar::rebuild()
{
    // Works on a list collected beforehand, so deleting a chip, which also takes its item out of
    // the layout, does not disturb the loop. The stretch stays.
    for (QWidget *chip : chipWidgets())
        delete chip;
    const QList<FilterChip> &chips = m_results.chips();
    for (int i = 0; i < chips.size(); ++i) {
        auto *chip = new Chip(chips[i], m_row);
        // The model may rebuild its chips while the button's click is still being delivered.
        connect(
            chip->removeButton(), &QToolButton::clicked, this, [this, value = chips[i]] { m_commands.removeChip(value); },
            Qt::QueuedConnection);
        // With the old chips gone the stretch is at index 0, so inserting at i keeps the model's
        // order and pushes the stretch along: after three chips it is at index 3.
        m_layout->insertWidget(i, chip);
        // Shown now rather than on the layout's next turn, so that the row measures it at once.
        chip->show();
    }
    // Hidden as well as given no height, so a surrounding layout does not reserve spacing for an
    // empty bar.
    setVisible(!chips.isEmpty());
    fitHeight();
}

void FilterChipBar::fitHeight()
{
    // The bar takes no room without chips; with them it is as tall as a chip and its inset.
    setFixedHeight(m_results.chips().isEmpty() ? 0 : m_row->sizeHint().height());
}

bool FilterChipBar::eventFilter(QObject *watched, QEvent *event)
{
    // The row's chips were laid out anew (new chips, another font or style): follow their height.
    if (watched == m_row && event->type() == QEvent::LayoutRequest)
        fitHeight();
    // The event is only observed: the row still handles its layout request, because the base class
    // decides whether to stop it.
    return QScrollArea::eventFilter(watched, event);
}

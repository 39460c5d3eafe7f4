/*
 * Lays out a symbol, a wrapping label and a button by hand, without a QLayout. One width test,
 * besideText, picks between a single row and a stacked form, and textWidth, heightForWidth and
 * place all follow it, so the height reported to the parent's layout matches where the children
 * land. Any change to a margin or to the stacking must be made in both heightForWidth and place.
 * Resizes and font or style changes run place again, while a palette change only redraws the
 * symbol.
 */
#include "clipboard/views/HistoryOffBanner.h"

#include "views/design/Symbol.h"
#include "views/design/SystemColor.h"
#include "views/design/TextStyle.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int symbolSide = 16;
constexpr int sideMargin = 12;
constexpr int endMargin = 8;
constexpr int spacing = 8;

} // namespace

HistoryOffBanner::HistoryOffBanner(QWidget *parent)
    : QWidget(parent), m_symbol(new QLabel(this)), m_text(new QLabel(QStringLiteral("History is off"), this)),
      m_button(new QPushButton(QStringLiteral("Turn On"), this))
{
    // The size policy must carry the height-for-width flag too, since a parent's layout reads it
    // from there.
    setObjectName(QStringLiteral("historyOffBanner"));
    m_symbol->setFixedSize(symbolSide, symbolSide);
    tintSymbol();
    m_text->setObjectName(QStringLiteral("historyOffText"));
    m_text->setFont(TextStyles::font(TextStyle::callout, QFont::Medium));
    m_text->setWordWrap(true);
    m_button->setObjectName(QStringLiteral("turnOnButton"));
    m_button->setDefault(true);
    // Clicking the button leaves the keyboard focus where it was.
    m_button->setFocusPolicy(Qt::NoFocus);
    connect(m_button, &QPushButton::clicked, this, &HistoryOffBanner::turnOn);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool HistoryOffBanner::besideText(int width) const
{
    // With a text 90 wide and a button 70 wide this is 24 + 16 + 8 + 90 + 8 + 70 = 216, so at 215
    // the button moves below.
    const int oneLine = 2 * sideMargin + symbolSide + spacing + m_text->sizeHint().width() + spacing
                        + m_button->sizeHint().width();
    return width >= oneLine;
}

int HistoryOffBanner::textWidth(int width) const
{
    const int room = width - 2 * sideMargin - symbolSide - spacing;
    if (besideText(width))
        return m_text->sizeHint().width();
    // Stacked, the text gets at most the room right of the symbol: at width 120 that is 72. The
    // lower bound of 1 keeps the width positive in a tiny banner.
    return std::max(1, std::min(room, m_text->sizeHint().width()));
}

int HistoryOffBanner::heightForWidth(int width) const
{
    const int button = m_button->sizeHint().height();
    const int text = std::max(symbolSide, m_text->heightForWidth(textWidth(width)));
    if (besideText(width))
        return 2 * endMargin + std::max(text, button);
    return 2 * endMargin + text + spacing + button;
}

QSize HistoryOffBanner::sizeHint() const
{
    const int oneLine = 2 * sideMargin + symbolSide + spacing + m_text->sizeHint().width() + spacing
                        + m_button->sizeHint().width();
    // At exactly this width besideText holds, so the height is that of the single row.
    return {oneLine, heightForWidth(oneLine)};
}

QSize HistoryOffBanner::minimumSizeHint() const
{
    // The button whole on its own line, and the text wrapped beside the symbol.
    const int narrowest =
        2 * sideMargin + std::max(m_button->sizeHint().width(), symbolSide + spacing + m_text->minimumSizeHint().width());
    return {narrowest, heightForWidth(narrowest)};
}

void HistoryOffBanner::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void HistoryOffBanner::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        tintSymbol();
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // The hints depend on the font and style, so the parent's layout has to ask again; place
        // runs as well because the banner's own size may stay the same and bring no resize event.
        updateGeometry();
        place();
    }
}

void HistoryOffBanner::place()
{
    const int text = textWidth(width());
    const int textHeight = m_text->heightForWidth(text);
    const QSize button = m_button->sizeHint();
    const int left = sideMargin + symbolSide + spacing;
    if (besideText(width())) {
        const int line = std::max({symbolSide, textHeight, button.height()});
        const int middle = endMargin + line / 2;
        m_symbol->move(sideMargin, middle - symbolSide / 2);
        m_text->setGeometry(left, middle - textHeight / 2, text, textHeight);
        m_button->setGeometry(width() - sideMargin - button.width(), middle - button.height() / 2, button.width(),
                              button.height());
        return;
    }
    // The text's line, then the button's under it, starting where the text starts.
    const int line = std::max(symbolSide, textHeight);
    // The symbol is centred on the first line of a wrapped text, not on the whole block: with line
    // spacing 18 and text height 36 its top is 8 + 9 - 8 = 9.
    m_symbol->move(sideMargin, endMargin + std::min(line, m_text->fontMetrics().lineSpacing()) / 2 - symbolSide / 2);
    m_text->setGeometry(left, endMargin + (line - textHeight) / 2, text, textHeight);
    // A button too wide to start at the text slides left, but not past the side margin: at width
    // 100 a 70 wide button starts at 18 instead of 36.
    const int buttonLeft = std::min(left, std::max(sideMargin, width() - sideMargin - button.width()));
    m_button->setGeometry(buttonLeft, endMargin + line + spacing, button.width(), button.height());
}

void HistoryOffBanner::tintSymbol()
{
    // The colour is fixed in the pixmap, so a new palette needs a new pixmap.
    m_symbol->setPixmap(Symbol::pixmap(QStringLiteral("pause.circle.fill"), symbolSide,
                                       SystemColors::color(SystemColor::orange, palette())));
}

void HistoryOffBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor fill = SystemColors::color(SystemColor::orange, palette());
    fill.setAlphaF(0.12);
    painter.fillRect(rect(), fill);
}

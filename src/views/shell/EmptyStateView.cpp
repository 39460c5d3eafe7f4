/*
 * Lays out a centred column of symbol, title, description and an optional button, and fills it
 * from one call. The symbol's name is kept because its pixmap is painted in a colour taken from
 * the palette: when the palette changes, the pixmap is made again and the description's tone
 * applied again. A click on the button is only passed on as a signal, so the owner decides what it
 * does.
 */
#include "views/shell/EmptyStateView.h"

#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"
#include "views/shell/TextTone.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kSymbolSide = 44;

} // namespace

EmptyStateView::EmptyStateView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("emptyState"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(0);
    // This stretch and the one after the button share the spare height equally, which keeps the
    // column in the vertical middle.
    layout->addStretch();

    m_symbolLabel = new QLabel(this);
    m_symbolLabel->setObjectName(QStringLiteral("emptyStateSymbol"));
    m_symbolLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_symbolLabel);
    layout->addSpacing(14);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("emptyStateTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_title->setFont(TextStyles::font(TextStyle::title2, QFont::Bold));
    layout->addWidget(m_title);
    layout->addSpacing(6);

    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("emptyStateDescription"));
    m_description->setAlignment(Qt::AlignCenter);
    m_description->setWordWrap(true);
    m_description->setFont(TextStyles::font(TextStyle::body));
    TextTones::apply(m_description, TextTone::secondary);
    layout->addWidget(m_description);
    layout->addSpacing(14);

    m_action = new QPushButton(this);
    m_action->setObjectName(QStringLiteral("emptyStateAction"));
    m_action->setAutoDefault(false);
    // Hidden until setContent brings a title for it, so a view without content shows no blank
    // button.
    m_action->hide();
    connect(m_action, &QPushButton::clicked, this, &EmptyStateView::actionTriggered);
    layout->addWidget(m_action, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void EmptyStateView::setContent(const QString &symbol, const QString &title, const QString &description,
                                const QString &actionTitle)
{
    m_symbol = symbol;
    paintSymbol();
    m_title->setText(title);
    m_description->setText(description);
    m_action->setText(actionTitle);
    m_action->setAccessibleName(actionTitle);
    // Set on each call, so content without an action also hides the button left by earlier
    // content.
    m_action->setVisible(!actionTitle.isEmpty());
    setAccessibleName(title);
    setAccessibleDescription(description);
}

QString EmptyStateView::title() const
{
    return m_title->text();
}

QString EmptyStateView::description() const
{
    return m_description->text();
}

void EmptyStateView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The tone and the pixmap were computed from the old palette and would keep its colours, for
    // example after a switch from light to dark.
    if (event->type() == QEvent::PaletteChange) {
        TextTones::apply(m_description, TextTone::secondary);
        paintSymbol();
    }
}

void EmptyStateView::paintSymbol()
{
    // A palette change can come before the first setContent, when there is no symbol to draw yet.
    // An empty name leaves the label's current pixmap in place.
    if (m_symbol.isEmpty())
        return;
    m_symbolLabel->setPixmap(Symbol::pixmap(m_symbol, kSymbolSide, TextTones::color(TextTone::secondary, palette())));
}

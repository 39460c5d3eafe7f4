/*
 * Shows a placeholder of a symbol, a title and an optional description, centred in a column. The
 * texts are held by their labels, which the getters read back. The symbol is rendered to a pixmap
 * in a palette colour, so it is made again whenever the palette changes.
 */
#include "views/common/ContentUnavailableView.h"

#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kSymbolSide = 44;

} // namespace

ContentUnavailableView::ContentUnavailableView(const QString &title, const QString &symbol, const QString &description,
                                               QWidget *parent)
    : QWidget(parent), m_symbol(symbol)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);
    // This stretch and the one at the end share the spare height, which keeps the content in the
    // middle.
    layout->addStretch();

    m_symbolLabel = new QLabel(this);
    m_symbolLabel->setObjectName(QStringLiteral("unavailableSymbol"));
    m_symbolLabel->setAlignment(Qt::AlignCenter);
    m_symbolLabel->setAccessibleName(QString());
    layout->addWidget(m_symbolLabel);
    layout->addSpacing(12);

    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("unavailableTitle"));
    m_title->setFont(TextStyles::font(TextStyle::title3, QFont::DemiBold));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    layout->addWidget(m_title);

    m_description = new QLabel(description, this);
    m_description->setObjectName(QStringLiteral("unavailableDescription"));
    m_description->setFont(TextStyles::font(TextStyle::callout));
    // A palette role rather than a fixed colour, so this label follows a palette change without
    // help from changeEvent().
    m_description->setForegroundRole(QPalette::PlaceholderText);
    m_description->setAlignment(Qt::AlignCenter);
    m_description->setWordWrap(true);
    // Without a description the label takes no room, though the spacing above it stays.
    m_description->setVisible(!description.isEmpty());
    layout->addSpacing(6);
    layout->addWidget(m_description);
    layout->addStretch();

    // The whole view reads as one phrase: "No Results" with "Try another word" becomes "No
    // Results. Try another word".
    setAccessibleName(description.isEmpty() ? title : title + QStringLiteral(". ") + description);
    updateSymbol();
}

QString ContentUnavailableView::title() const
{
    return m_title->text();
}

QString ContentUnavailableView::description() const
{
    return m_description->text();
}

void ContentUnavailableView::changeEvent(QEvent *event)
{
    // The pixmap has its colour drawn in, so unlike the text it would keep the old one.
    if (event->type() == QEvent::PaletteChange)
        updateSymbol();
    QWidget::changeEvent(event);
}

// Needs m_symbolLabel, so the constructor calls it only after the labels are made.
void ContentUnavailableView::updateSymbol()
{
    m_symbolLabel->setPixmap(Symbol::pixmap(m_symbol, kSymbolSide, palette().color(QPalette::PlaceholderText)));
}

/*
 * Shows either a symbol or a centred spinner, with updateLook deriving both from m_busy whenever
 * the busy state or the palette changes.
 */
#include "views/library/InspectorIconButton.h"

#include "views/design/Symbol.h"
#include "views/common/BusyIndicator.h"

#include <QEvent>

InspectorIconButton::InspectorIconButton(const QString &symbol, const QString &label, QWidget *parent)
    : QPushButton(parent), m_symbol(symbol)
{
    setToolTip(label);
    setAccessibleName(label);
    setMinimumHeight(kMinimumHeight);
    setMinimumWidth(kMinimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAutoDefault(false);
    setIconSize(QSize(kSymbolSide, kSymbolSide));
    // Has to exist before updateLook, which uses it without a check.
    m_spinner = new BusyIndicator(this);
    m_spinner->hide();
    updateLook();
}

void InspectorIconButton::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    // Follows the busy flag alone: leaving the busy state enables the button, even if it was
    // disabled elsewhere.
    setEnabled(!busy);
    updateLook();
}

void InspectorIconButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

void InspectorIconButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    // The symbol is a picture drawn in the button text colour, so a new palette needs a new
    // picture.
    if (event->type() == QEvent::PaletteChange)
        updateLook();
}

void InspectorIconButton::updateLook()
{
    m_spinner->setVisible(m_busy);
    setIcon(m_busy ? QIcon() : QIcon(Symbol::pixmap(m_symbol, kSymbolSide, palette().color(QPalette::ButtonText))));
}

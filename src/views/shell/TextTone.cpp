/*
 * Derives the text tones by giving a palette's WindowText colour a lower opacity, and sets a tone
 * as a widget's text and button colour.
 */
#include "views/shell/TextTone.h"

#include "views/design/Surface.h"

#include <QWidget>

namespace TextTones {

QColor color(TextTone tone, const QPalette &palette)
{
    const QColor text = palette.color(QPalette::WindowText);
    switch (tone) {
    case TextTone::primary:
        return text;
    case TextTone::secondary:
        return Surface::withOpacity(text, 0.55);
    case TextTone::tertiary:
        return Surface::withOpacity(text, 0.35);
    case TextTone::quaternary:
        return Surface::withOpacity(text, 0.2);
    }
    return text;
}

void apply(QWidget *widget, TextTone tone)
{
    // Starting from the parent's colour keeps repeated calls from building on a tone set earlier;
    // a widget without a parent uses its own.
    const QPalette base = widget->parentWidget() ? widget->parentWidget()->palette() : widget->palette();
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color(tone, base));
    palette.setColor(QPalette::ButtonText, color(tone, base));
    widget->setPalette(palette);
}

} // namespace TextTones

#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

// The lighter text colours of the library window's frame, from a palette's text colour:
// secondary for supporting text, tertiary for quieter text, quaternary for separators and faint
// fills.
enum class TextTone { primary, secondary, tertiary, quaternary };

namespace TextTones {

QColor color(TextTone tone, const QPalette &palette);

// Gives the widget's text that tone of its parent's palette. Call it again after a palette
// change.
void apply(QWidget *widget, TextTone tone);

} // namespace TextTones

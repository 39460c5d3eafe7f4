/*
 * Derives the surface colours from a palette's roles, either by taking a role as it is or by
 * mixing it or lowering its alpha. The overloads without a palette read the application's palette
 * on each call and pass it on, so nothing is cached here. isDark() decides which way elevated()
 * shifts and how strong hairline() is.
 */
#include "views/design/Surface.h"

#include <QGuiApplication>


namespace Surface {

QColor mix(const QColor &a, const QColor &b, qreal amountOfB)
{
    // Linear per channel: 0 gives a, 1 gives b, and amounts between them stay between the two.
    const auto channel = [amountOfB](qreal x, qreal y) { return x + (y - x) * amountOfB; };
    return QColor::fromRgbF(channel(a.redF(), b.redF()), channel(a.greenF(), b.greenF()), channel(a.blueF(), b.blueF()),
                            channel(a.alphaF(), b.alphaF()));
}

bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

QColor withOpacity(QColor color, qreal opacity)
{
    // Multiplies instead of replacing, so a colour already at alpha 0.5 ends at 0.06 for an
    // opacity of 0.12.
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

QColor content(const QPalette &palette)
{
    return palette.color(QPalette::Window);
}

QColor card(const QPalette &palette)
{
    return palette.color(QPalette::Base);
}

QColor elevated(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Window);
    // Moves 6 % towards the opposite extreme: a white window's channels go from 1.0 to 0.94.
    return mix(window, isDark(palette) ? QColor(Qt::white) : QColor(Qt::black), 0.06);
}

QColor hairline(const QPalette &palette)
{
    return withOpacity(palette.color(QPalette::WindowText), isDark(palette) ? 0.16 : 0.12);
}

QColor well(const QPalette &palette)
{
    return withOpacity(palette.color(QPalette::WindowText), 0.04);
}

QColor selection(const QPalette &palette)
{
    return withOpacity(palette.color(QPalette::Highlight), 0.14);
}

QColor selectionStrong(const QPalette &palette)
{
    return withOpacity(palette.color(QPalette::Highlight), 0.22);
}

QColor content()
{
    return content(QGuiApplication::palette());
}
QColor card()
{
    return card(QGuiApplication::palette());
}
QColor elevated()
{
    return elevated(QGuiApplication::palette());
}
QColor hairline()
{
    return hairline(QGuiApplication::palette());
}
QColor well()
{
    return well(QGuiApplication::palette());
}
QColor selection()
{
    return selection(QGuiApplication::palette());
}
QColor selectionStrong()
{
    return selectionStrong(QGuiApplication::palette());
}

QPalette darkPanel(QPalette base)
{
    const QColor text(255, 255, 255);
    // setColor() without a colour group writes the active, inactive and disabled groups alike.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText})
        base.setColor(role, text);
    base.setColor(QPalette::PlaceholderText, QColor(235, 235, 245, 153));
    // Dark enough for isDark() to hold, so elevated() and hairline() take their dark branch for
    // this palette.
    base.setColor(QPalette::Window, QColor(30, 30, 32));
    base.setColor(QPalette::Base, QColor(44, 44, 46));
    base.setColor(QPalette::AlternateBase, QColor(58, 58, 60));
    base.setColor(QPalette::Button, QColor(58, 58, 60));
    base.setColor(QPalette::ToolTipBase, QColor(44, 44, 46));
    base.setColor(QPalette::ToolTipText, text);
    return base;
}

} // namespace Surface

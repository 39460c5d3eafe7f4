/*
 * Doubles ampersands on a copy, so "R&D" becomes "R&&D".
 */
#include "views/design/MenuText.h"

QString menuText(const QString &name)
{
    QString text = name;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

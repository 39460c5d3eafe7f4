#include "domain/StandardOrder.h"

#include <QCollator>
#include <QLocale>

#include <unicode/ustring.h>

namespace {

// Qt's collator under the C locale (LANG=C.UTF-8, say) compares plain code units and ignores
// numeric mode and case; collate such users in the neutral English order instead.
QLocale collationLocale(const QLocale &locale)
{
    return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
}

struct Collators
{
    QLocale locale;
    QCollator caseInsensitive;
    QCollator caseSensitive;

    explicit Collators(const QLocale &l)
        : locale(l), caseInsensitive(collationLocale(l)), caseSensitive(collationLocale(l))
    {
        caseInsensitive.setNumericMode(true);
        caseInsensitive.setCaseSensitivity(Qt::CaseInsensitive);
        caseSensitive.setNumericMode(true);
        caseSensitive.setCaseSensitivity(Qt::CaseSensitive);
    }
};

Collators &collators()
{
    thread_local Collators current{QLocale()};
    const QLocale wanted;
    if (!(current.locale == wanted))
        current = Collators(wanted);
    return current;
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

} // namespace

namespace StandardOrder {

int compare(QStringView a, QStringView b)
{
    if (a.size() == b.size() && a == b)
        return 0;
    Collators &c = collators();
    if (const int r = c.caseInsensitive.compare(a, b))
        return sign(r);
    if (const int r = c.caseSensitive.compare(a, b))
        return sign(r);
    // Code-point order (not UTF-16 unit order, which puts U+10000 before U+E000).
    return sign(u_strCompare(reinterpret_cast<const UChar *>(a.utf16()), int32_t(a.size()),
                             reinterpret_cast<const UChar *>(b.utf16()), int32_t(b.size()), true));
}

int compare(const QString &a, const QString &b)
{
    return compare(QStringView(a), QStringView(b));
}

bool lessThan(const QString &a, const QString &b)
{
    return compare(QStringView(a), QStringView(b)) < 0;
}

QCollatorSortKey sortKey(const QString &text)
{
    return collators().caseInsensitive.sortKey(text);
}

} // namespace StandardOrder

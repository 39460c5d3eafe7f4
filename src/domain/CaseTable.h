#pragma once

#include "domain/Tint.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>

// A stored enumeration describes its cases once, in its own header:
//
//     enum class Weather { sunny, rainy };
//     template <>
//     struct CaseTraits<Weather>
//     {
//         static constexpr CaseTable<Weather, 2> table{{{
//             {Weather::sunny, "sunny", u"Sunny", "sun.max", Tint::yellow},
//             {Weather::rainy, "rainy", u"Rainy", "cloud.rain", Tint::blue},
//         }}};
//     };
//
// and gets caseName(), fromCaseName<E>(), title(), symbol(), tint() and allCases<E>() from
// the generic functions at the end of this file.

// The cases of a stored enumeration in declaration order, with their case names (what the
// store and settings keep) and, where the views show them, title, symbol and tint.
template <typename E>
struct CaseInfo
{
    E value;
    const char *name;
    const char16_t *title = u"";
    const char *symbol = "";
    Tint tint = Tint::secondary;
};

template <typename E, std::size_t N>
class CaseTable
{
public:
    constexpr explicit CaseTable(const std::array<CaseInfo<E>, N> &cases) : m_cases(cases) { }

    const CaseInfo<E> &operator[](E value) const { return m_cases[static_cast<std::size_t>(value)]; }

    QString name(E value) const { return QString::fromLatin1((*this)[value].name); }
    QString title(E value) const { return QString::fromUtf16((*this)[value].title); }
    QString symbol(E value) const { return QString::fromLatin1((*this)[value].symbol); }
    Tint tint(E value) const { return (*this)[value].tint; }

    // The case with exactly this name (case-sensitive), or nothing.
    std::optional<E> fromName(const QString &name) const
    {
        for (const CaseInfo<E> &info : m_cases) {
            if (name == QLatin1String(info.name))
                return info.value;
        }
        return std::nullopt;
    }

    QList<E> allCases() const
    {
        QList<E> list;
        for (const CaseInfo<E> &info : m_cases)
            list.append(info.value);
        return list;
    }

private:
    std::array<CaseInfo<E>, N> m_cases;
};

// Specialised by every enumeration that has a case table.
template <typename E>
struct CaseTraits;

template <typename E>
concept CaseEnum = requires
{
    CaseTraits<E>::table;
};

// The name that the store and settings keep.
template <CaseEnum E>
QString caseName(E value)
{
    return CaseTraits<E>::table.name(value);
}

// The case with exactly this name (case-sensitive), or nothing.
template <CaseEnum E>
std::optional<E> fromCaseName(const QString &name)
{
    return CaseTraits<E>::table.fromName(name);
}

template <CaseEnum E>
QString title(E value)
{
    return CaseTraits<E>::table.title(value);
}

template <CaseEnum E>
QString symbol(E value)
{
    return CaseTraits<E>::table.symbol(value);
}

template <CaseEnum E>
Tint tint(E value)
{
    return CaseTraits<E>::table.tint(value);
}

// Every case in declaration order.
template <CaseEnum E>
const QList<E> &allCases()
{
    static const QList<E> list = CaseTraits<E>::table.allCases();
    return list;
}

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <ostream>

// Readable GoogleTest failure messages for Qt values (found by argument-dependent lookup).
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QDateTime &dateTime, std::ostream *out)
{
    *out << (dateTime.isValid() ? dateTime.toString(Qt::ISODateWithMs).toStdString() : std::string("(invalid date)"));
}

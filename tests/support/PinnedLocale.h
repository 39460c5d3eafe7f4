#pragma once

#include <QLocale>

// Makes a locale QLocale()'s default for a test's lifetime (en_US unless told otherwise) and
// restores the previous default afterwards.
class PinnedLocale
{
public:
    explicit PinnedLocale(const QLocale &locale = QLocale(QLocale::English, QLocale::UnitedStates))
    {
        QLocale::setDefault(locale);
    }
    ~PinnedLocale() { QLocale::setDefault(m_previous); }
    PinnedLocale(const PinnedLocale &) = delete;
    PinnedLocale &operator=(const PinnedLocale &) = delete;

private:
    QLocale m_previous;
};

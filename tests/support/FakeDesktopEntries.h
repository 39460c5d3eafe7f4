#pragma once

#include <QMap>
#include <QStringList>

#include "platform/desktop/DesktopEntries.h"

// Desktop entries from a fixed map of id to path; records every id it is asked.
class FakeDesktopEntries : public DesktopEntries
{
public:
    explicit FakeDesktopEntries(QMap<QString, QString> installed = {}) : m_installed(std::move(installed)) { }

    std::optional<QString> find(const QString &desktopId) const override
    {
        m_asked.append(desktopId);
        const auto found = m_installed.constFind(desktopId);
        if (found == m_installed.cend())
            return std::nullopt;
        return *found;
    }

    const QStringList &asked() const { return m_asked; }

private:
    QMap<QString, QString> m_installed;
    mutable QStringList m_asked;
};

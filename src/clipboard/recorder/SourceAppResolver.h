#pragma once

#include "platform/x11/SourceApp.h"
#include "platform/x11/WindowAppIdentity.h"

#include <QHash>
#include <QLocale>
#include <QStringList>

#include <optional>

class DesktopEntries;

// Finds the installed application a window belongs to: its GTK application id, then KDE's
// desktop file name, then WM_CLASS matched against the entries' StartupWMClass or their file
// names. The application is named and drawn as its desktop entry says; a window no entry
// matches stands for the application its desktop id names, else one named by its window class. GUI thread only (icons).
class SourceAppResolver
{
public:
    // What a desktop file says of its application.
    struct Entry
    {
        QString name; // the "Name" for the locale, else the plain one
        QString startupWMClass;
    };

    // Entries are found by id through `entries`; `folders` are scanned once, when a window
    // class must be matched against StartupWMClass.
    SourceAppResolver(const DesktopEntries &entries, QStringList folders, QLocale locale = QLocale::system());

    std::optional<SourceApp> resolve(const WindowAppIdentity &identity);
    // The name of the application with that desktop-file id (without ".desktop").
    std::optional<QString> name(const QString &id);

    static Entry parse(const QByteArray &desktopFile, const QLocale &locale);

private:
    std::optional<SourceApp> application(const QString &id);
    std::optional<QString> idForWindowClass(const QString &wmClass);

    const DesktopEntries &m_entries;
    QStringList m_folders;
    QLocale m_locale;
    QHash<QString, std::optional<SourceApp>> m_apps;
    std::optional<QHash<QString, QString>> m_byWindowClass; // StartupWMClass → id, lower-cased
};

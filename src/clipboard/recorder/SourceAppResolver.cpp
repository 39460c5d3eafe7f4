/*
 * Maps what a window says of itself to a desktop entry, trying its most specific identity first
 * and its window class last. Lookups by id pass through application(), which reads and parses the
 * entry once and remembers the result. The class index is built on the first window that gets as
 * far as its class, by parsing the desktop files of the given folders. Both caches last as long as
 * the object, so later changes on disk aren't seen for what they already hold.
 */
#include "clipboard/recorder/SourceAppResolver.h"

#include "platform/core/UserFile.h"
#include "platform/desktop/ApplicationIcons.h"
#include "platform/desktop/DesktopEntries.h"

#include <QDir>

namespace {

const QString kSuffix = QStringLiteral(".desktop");

// Lets callers pass an id with or without the ending: "editor.desktop" and "editor" both give
// "editor".
QString withoutSuffix(const QString &name)
{
    return name.endsWith(kSuffix) ? name.chopped(kSuffix.size()) : name;
}

// Desktop files are small; a FIFO or device in their place is not waited for.
QByteArray readSmallFile(const QString &path)
{
    // A failed read gives empty bytes, which parse() turns into an entry with neither name nor
    // class.
    return UserFile::read(path, 256 * 1024).value_or(QByteArray());
}

} // namespace

SourceAppResolver::SourceAppResolver(const DesktopEntries &entries, QStringList folders, QLocale locale)
    : m_entries(entries), m_folders(std::move(folders)), m_locale(std::move(locale))
{ }

SourceAppResolver::Entry SourceAppResolver::parse(const QByteArray &desktopFile, const QLocale &locale)
{
    const QString full = locale.name();                          // "de_DE"
    const QString language = full.section(QLatin1Char('_'), 0, 0); // "de"
    QString plain, forLanguage, forLocale;
    Entry entry;
    bool inEntry = false;
    for (const QByteArray &raw : desktopFile.split('\n')) {
        // Trimming also takes off the carriage return of files with CRLF line ends.
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // Other groups, such as desktop actions, have Name keys of their own; without this
            // flag they would overwrite the application's name.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        // Split at the first '=', so a value may contain further ones. Of repeated keys the last
        // one counts.
        const qsizetype equals = line.indexOf('=');
        if (!inEntry || equals < 0)
            continue;
        const QString key = QString::fromUtf8(line.left(equals)).trimmed();
        const QString value = QString::fromUtf8(line.mid(equals + 1)).trimmed();
        if (key == QLatin1String("Name"))
            plain = value;
        else if (key == QStringLiteral("Name[%1]").arg(full))
            forLocale = value;
        else if (key == QStringLiteral("Name[%1]").arg(language))
            forLanguage = value;
        else if (key == QLatin1String("StartupWMClass"))
            entry.startupWMClass = value;
    }
    // An empty translation counts as missing. For de_DE, "Name=Files" with "Name[de]=Dateien"
    // gives "Dateien"; a filled "Name[de_DE]" would come before both.
    entry.name = !forLocale.isEmpty() ? forLocale : !forLanguage.isEmpty() ? forLanguage : plain;
    return entry;
}

std::optional<SourceApp> SourceAppResolver::application(const QString &id)
{
    if (id.isEmpty())
        return std::nullopt;
    // An id without an entry is cached too, as an empty optional, so finding the key is not the
    // same as finding an application.
    const auto cached = m_apps.constFind(id);
    if (cached != m_apps.cend())
        return *cached;
    std::optional<SourceApp> app;
    if (const std::optional<QString> path = m_entries.find(id + kSuffix)) {
        const Entry entry = parse(readSmallFile(*path), m_locale);
        app = SourceApp{id, entry.name, ApplicationIcons::icon(*path)};
    }
    m_apps.insert(id, app);
    return app;
}

std::optional<QString> SourceAppResolver::idForWindowClass(const QString &wmClass)
{
    // The optional tells "not scanned yet" from "scanned, nothing found", so even an empty index
    // is built just once.
    if (!m_byWindowClass) {
        QHash<QString, QString> byClass;
        // Earlier folders win, as they do for lookups by id.
        for (auto folder = m_folders.crbegin(); folder != m_folders.crend(); ++folder) {
            const QDir dir(*folder);
            for (const QString &file : dir.entryList({QStringLiteral("*.desktop")}, QDir::Files)) {
                const Entry entry = parse(readSmallFile(dir.filePath(file)), m_locale);
                // insert() replaces an earlier value, which is why the folders are walked
                // backwards: with folders A and B declaring the same class, B's id goes in first
                // and A's then takes its place.
                if (!entry.startupWMClass.isEmpty())
                    byClass.insert(entry.startupWMClass.toLower(), withoutSuffix(file));
            }
        }
        m_byWindowClass = byClass;
    }
    const auto found = m_byWindowClass->constFind(wmClass.toLower());
    if (found == m_byWindowClass->cend())
        return std::nullopt;
    return *found;
}

std::optional<SourceApp> SourceAppResolver::resolve(const WindowAppIdentity &identity)
{
    // An empty id gives none at once, so identities the window lacks simply fall through to the
    // next.
    if (std::optional<SourceApp> app = application(identity.gtkApplicationId))
        return app;
    if (std::optional<SourceApp> app = application(withoutSuffix(identity.kdeDesktopFile)))
        return app;
    for (const QString &wmClass : {identity.wmClass, identity.wmInstance}) {
        if (wmClass.isEmpty())
            continue;
        if (const std::optional<QString> id = idForWindowClass(wmClass)) {
            if (std::optional<SourceApp> app = application(*id))
                return app;
        }
        // The class as a file name, first as written and then in lower case: "Editor" tries
        // "Editor.desktop", then "editor.desktop".
        for (const QString &id : {wmClass, wmClass.toLower()}) {
            if (std::optional<SourceApp> app = application(id))
                return app;
        }
    }
    // No entry: the window's own words stand for the application, its desktop id before its class.
    if (!identity.gtkApplicationId.isEmpty())
        return SourceApp{identity.gtkApplicationId, {}, {}};
    if (const QString desktopId = withoutSuffix(identity.kdeDesktopFile); !desktopId.isEmpty())
        return SourceApp{desktopId, {}, {}};
    // The class serves as both id and name here, while the desktop ids above leave the name empty.
    // The instance alone never stands for an application.
    if (!identity.wmClass.isEmpty())
        return SourceApp{identity.wmClass, identity.wmClass, {}};
    return std::nullopt;
}

std::optional<QString> SourceAppResolver::name(const QString &id)
{
    const std::optional<SourceApp> app = application(id);
    if (!app || app->name.isEmpty())
        return std::nullopt;
    return app->name;
}

/*
 * Gives typed access to the settings kept in the `Defaults` store and holds no copy of a value, so
 * each getter asks the store anew. Setters only write; the store's `changed` then reaches the
 * handler connected in the constructor, which finds the key in a table and emits the signal paired
 * with it. A new setting therefore needs a key, a table row and its accessors. The two settings
 * with a fixed list of names share one check before they are stored.
 */
#include "platform/core/Settings.h"

#include "platform/core/Defaults.h"
#include "platform/core/Logging.h"

#include <QFileInfo>

#include <array>
#include <utility>

namespace {

// The keys, as stored in the file since the first version.
const QString appearanceKey = QStringLiteral("appearance");
const QString defaultViewModeKey = QStringLiteral("defaultViewMode");
// Changing one of these strings leaves the value already stored under the old key unread, and the
// setting falls back to its default.
const QString shakeToOpenKey = QStringLiteral("shelfShakeToOpen");
const QString dockAtEdgesKey = QStringLiteral("shelfDockAtEdges");
const QString topDropZoneKey = QStringLiteral("shelfTopDropZone");
const QString collectClipboardKey = QStringLiteral("shelfCollectClipboard");
// This key and the next also name the files of the aside paths, so a changed key moves that path
// too.
const QString watchedFoldersKey = QStringLiteral("shelfWatchedFolders");
const QString recipesKey = QStringLiteral("shelfRecipes");

using Signal = void (Settings::*)();

// Each key with the signal its writes emit.
const std::array<std::pair<const QString *, Signal>, 8> &signalsByKey()
{
    // The size must match the rows: with one too large, the array fills up with null pointers,
    // which the constructor's loop would dereference for a key it finds in no earlier row.
    static const std::array<std::pair<const QString *, Signal>, 8> table{{
        {&appearanceKey, &Settings::appearanceChanged},
        {&defaultViewModeKey, &Settings::defaultViewModeChanged},
        {&shakeToOpenKey, &Settings::shelfShakeToOpenChanged},
        {&dockAtEdgesKey, &Settings::shelfDockAtEdgesChanged},
        {&topDropZoneKey, &Settings::shelfTopDropZoneChanged},
        {&collectClipboardKey, &Settings::shelfCollectClipboardChanged},
        {&watchedFoldersKey, &Settings::shelfWatchedFoldersChanged},
        {&recipesKey, &Settings::shelfRecipesChanged},
    }};
    return table;
}

} // namespace

Settings::Settings(Defaults &store, QObject *parent) : QObject(parent), m_store(store)
{
    // Every write reaches the store, through these setters or not; the key's signal follows it.
    connect(&m_store, &Defaults::changed, this, [this](const QString &key) {
        // A key without a row matches nothing and passes without a signal.
        for (const auto &[name, signal] : signalsByKey()) {
            if (*name == key) {
                Q_EMIT(this->*signal)();
                return;
            }
        }
    });
}

const QStringList &Settings::appearanceNames()
{
    // The default first.
    static const QStringList names{QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("dark")};
    // The order carries meaning: the default is taken from the front, so moving another name there
    // changes it.
    return names;
}

QString Settings::appearanceDefault()
{
    return appearanceNames().first();
}

QString Settings::appearance() const
{
    return m_store.caseValue(appearanceKey, appearanceNames(), appearanceDefault());
}

void Settings::setAppearance(const QString &name)
{
    storeCase(appearanceKey, appearanceNames(), name);
}

const QStringList &Settings::defaultViewModeNames()
{
    // The default first.
    static const QStringList names{QStringLiteral("grid"), QStringLiteral("list")};
    return names;
}

QString Settings::defaultViewModeDefault()
{
    return defaultViewModeNames().first();
}

QString Settings::defaultViewMode() const
{
    return m_store.caseValue(defaultViewModeKey, defaultViewModeNames(), defaultViewModeDefault());
}

void Settings::setDefaultViewMode(const QString &name)
{
    storeCase(defaultViewModeKey, defaultViewModeNames(), name);
}

bool Settings::shelfShakeToOpen() const
{
    return m_store.boolValue(shakeToOpenKey, shelfShakeToOpenDefault);
}

void Settings::setShelfShakeToOpen(bool on)
{
    m_store.setBool(shakeToOpenKey, on);
}

bool Settings::shelfDockAtEdges() const
{
    return m_store.boolValue(dockAtEdgesKey, shelfDockAtEdgesDefault);
}

void Settings::setShelfDockAtEdges(bool on)
{
    m_store.setBool(dockAtEdgesKey, on);
}

bool Settings::shelfTopDropZone() const
{
    return m_store.boolValue(topDropZoneKey, shelfTopDropZoneDefault);
}

void Settings::setShelfTopDropZone(bool on)
{
    m_store.setBool(topDropZoneKey, on);
}

bool Settings::shelfCollectClipboard() const
{
    return m_store.boolValue(collectClipboardKey, shelfCollectClipboardDefault);
}

void Settings::setShelfCollectClipboard(bool on)
{
    m_store.setBool(collectClipboardKey, on);
}

std::optional<QByteArray> Settings::shelfWatchedFolders() const
{
    return storedData(watchedFoldersKey);
}

void Settings::setShelfWatchedFolders(const QByteArray &json)
{
    m_store.setData(watchedFoldersKey, json);
}

QString Settings::shelfWatchedFoldersAsidePath() const
{
    return asidePath(watchedFoldersKey);
}

std::optional<QByteArray> Settings::shelfRecipes() const
{
    return storedData(recipesKey);
}

void Settings::setShelfRecipes(const QByteArray &json)
{
    m_store.setData(recipesKey, json);
}

QString Settings::shelfRecipesAsidePath() const
{
    return asidePath(recipesKey);
}

void Settings::storeCase(const QString &key, const QStringList &names, const QString &name)
{
    // The match is exact and case-sensitive: "Dark" is not "dark", so it is logged, the stored
    // value stays and no signal follows.
    if (!names.contains(name)) {
        qCWarning(lcPlatform, "Not stored: \"%s\" is none of the values of the setting %s", qUtf8Printable(name),
                  qUtf8Printable(key));
        return;
    }
    m_store.setString(key, name);
}

std::optional<QByteArray> Settings::storedData(const QString &key) const
{
    // Asked first so that a missing key gives no value at all, distinct from a stored value that
    // reads as empty bytes.
    if (!m_store.contains(key))
        return std::nullopt;
    return m_store.dataValue(key);
}

QString Settings::asidePath(const QString &key) const
{
    // Only builds the path and touches no file: with the store at /a/b/app.ini, the key
    // "shelfRecipes" gives /a/b/shelfRecipes.corrupt.
    return QFileInfo(m_store.filePath()).absolutePath() + QLatin1Char('/') + key + QStringLiteral(".corrupt");
}

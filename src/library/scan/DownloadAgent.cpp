/*
 * Turns the quarantine attribute of a file into an agent name, and that name into a label to show
 * and a desktop file to find. Reading decodes the raw bytes and hands the text to the parser; the
 * agent it yields is the key for the two later lookups, which do not depend on each other. Both
 * rest on constant tables built on first use. Finding the desktop file goes through a process-wide
 * cache in front of a search that takes its entries as an argument.
 */
#include "library/scan/DownloadAgent.h"

#include <QHash>
#include <QStringDecoder>

#include <array>

#include "platform/desktop/DesktopEntriesLinux.h"
#include "platform/fs/ExtendedAttributes.h"

namespace DownloadAgent {
namespace {

struct KnownAgent
{
    QStringView name;
    QStringView bundleID;                  // the application's identifier where the value was written
    std::array<QStringView, 3> desktopIds; // its desktop files here, tried in order; unused ones empty
};

const std::array<KnownAgent, 14> &knownAgents()
{
    static const std::array<KnownAgent, 14> agents = {{
        {u"Safari", u"com.apple.Safari", {}},
        {u"Google Chrome", u"com.google.Chrome", {u"google-chrome.desktop"}},
        {u"Firefox",
         u"org.mozilla.firefox",
         {u"firefox.desktop", u"firefox-esr.desktop", u"org.mozilla.firefox.desktop"}},
        {u"Arc", u"company.thebrowser.Browser", {}},
        {u"Microsoft Edge", u"com.microsoft.edgemac", {u"microsoft-edge.desktop"}},
        {u"Brave Browser", u"com.brave.Browser", {u"brave-browser.desktop", u"com.brave.Browser.desktop"}},
        {u"Opera", u"com.operasoftware.Opera", {u"opera.desktop"}},
        {u"Mail", u"com.apple.mail", {}},
        {u"Messages", u"com.apple.MobileSMS", {}},
        {u"WhatsApp", u"net.whatsapp.WhatsApp", {}},
        {u"Slack", u"com.tinyspeck.slackmacgap", {u"slack.desktop", u"com.slack.Slack.desktop"}},
        {u"MSTeams", u"com.microsoft.teams2", {}},
        {u"Claude", u"com.anthropic.claudefordesktop", {}},
        {u"Telegram", u"ru.keepcoder.Telegram", {u"org.telegram.desktop.desktop"}},
    }};
    return agents;
}

const KnownAgent *knownAgent(const QString &agent)
{
    // The keys view string literals and the pointers lead into the static array, so both stay
    // valid as long as this table. The match is exact, case included.
    static const QHash<QStringView, const KnownAgent *> byName = [] {
        QHash<QStringView, const KnownAgent *> table;
        for (const KnownAgent &known : knownAgents())
            table.insert(known.name, &known);
        return table;
    }();
    return byName.value(agent, nullptr);
}

const QHash<QStringView, QStringView> &displayNames()
{
    static const QHash<QStringView, QStringView> names = {
        {u"sharingd", u"AirDrop"},
        {u"Google Chrome", u"Chrome"},
        {u"MSTeams", u"Microsoft Teams"},
        {u"Brave Browser", u"Brave"},
    };
    return names;
}

} // namespace

std::optional<QString> read(const QString &path)
{
    const std::optional<QByteArray> value = ExtendedAttributes::read(path, quarantineAttribute);
    if (!value)
        return std::nullopt;
    // Stateless makes a sequence cut off at the end of the value count as an error, instead of
    // being held back for a further call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(*value);
    if (utf8.hasError())
        return std::nullopt;
    return parseQuarantine(text);
}

std::optional<QString> parseQuarantine(const QString &value)
{
    // Empty fields must keep their places: "0081;;Safari" gives "0081", "" and "Safari", so the
    // agent is still at index 2. Dropping the empty one would leave two fields and no agent.
    const QList<QStringView> fields = QStringView(value).split(u';', Qt::KeepEmptyParts);
    if (fields.size() < 3)
        return std::nullopt;
    const QString agent = fields.at(2).trimmed().toString();
    if (agent.isEmpty())
        return std::nullopt;
    return agent;
}

QString displayName(const QString &agent)
{
    const auto found = displayNames().constFind(agent);
    return found == displayNames().cend() ? agent : found->toString();
}

std::optional<QString> resolveAppURL(const QString &agent, const DesktopEntries &entries)
{
    // AirDrop has no application here.
    if (agent == u"sharingd")
        return std::nullopt;
    if (const KnownAgent *known = knownAgent(agent)) {
        for (QStringView id : known->desktopIds) {
            // The first empty id ends the list, so a table row must fill its ids from the front.
            if (id.isEmpty())
                break;
            if (std::optional<QString> path = entries.find(id.toString()))
                return path;
        }
    }
    // The agent comes from a file's attribute: it must never be able to name another folder.
    if (!DesktopEntries::isSafeId(agent))
        return std::nullopt;
    return entries.find(agent + QStringLiteral(".desktop"));
}

std::optional<QString> appURL(const QString &agent)
{
    static QHash<QString, std::optional<QString>> cache;
    const auto cached = cache.constFind(agent);
    // Tests for the key, not the value: a stored nullopt is an answer too, and spares another
    // search for an application that was not found.
    if (cached != cache.cend())
        return *cached;
    const DesktopEntriesLinux entries(DesktopEntriesLinux::searchFolders());
    std::optional<QString> path = resolveAppURL(agent, entries);
    cache.insert(agent, path);
    return path;
}

} // namespace DownloadAgent

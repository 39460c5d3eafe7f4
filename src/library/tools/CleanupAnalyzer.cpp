#include "library/tools/CleanupAnalyzer.h"

#include <array>
#include <functional>

namespace CleanupAnalyzer {

namespace {

// Disk images, packages and the Linux application bundles and package formats.
bool isInstaller(const QString &extension)
{
    static constexpr std::array<QLatin1String, 8> installers{
        QLatin1String("dmg"),      QLatin1String("pkg"),     QLatin1String("deb"),        QLatin1String("rpm"),
        QLatin1String("appimage"), QLatin1String("flatpak"), QLatin1String("flatpakref"), QLatin1String("snap")};
    for (QLatin1String installer : installers) {
        if (extension.compare(installer, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

QString detail(CleanupCard::Kind kind)
{
    switch (kind) {
    case CleanupCard::Kind::duplicates:
        return QStringLiteral("Verified same-content groups with a retained copy");
    case CleanupCard::Kind::forgottenDownloads:
        return QStringLiteral("In Downloads, not opened or modified in 180 days");
    case CleanupCard::Kind::oldInstallers:
        return QStringLiteral("Installers (.deb, .rpm, AppImage, Snap…) older than 30 days");
    case CleanupCard::Kind::oldScreenshots:
        return QStringLiteral("Identified screenshots older than 90 days");
    case CleanupCard::Kind::largeOldVideos:
        return QStringLiteral("Over 500 MB and not opened or modified in 180 days");
    case CleanupCard::Kind::largeFiles:
        return QStringLiteral("100 MB and larger");
    }
    return {};
}

QList<CleanupCard> cards(const QList<std::shared_ptr<FileRecord>> &files, const QSet<QUuid> &duplicateFileIDs,
                         const QDateTime &now, const Calendar &calendar)
{
    auto cutoff = [&](int days) { return calendar.addDays(now, -days).value_or(now); };
    const QDateTime cutoff30 = cutoff(30);
    const QDateTime cutoff90 = cutoff(90);
    const QDateTime cutoff180 = cutoff(180);

    using Rule = std::function<bool(const FileRecord &, const QDateTime &touched)>;
    struct Entry
    {
        CleanupCard::Kind kind;
        Rule matches;
    };
    const std::array<Entry, 6> rules{{
        {CleanupCard::Kind::duplicates,
         [&](const FileRecord &file, const QDateTime &) { return duplicateFileIDs.contains(file.id()); }},
        {CleanupCard::Kind::forgottenDownloads,
         [&](const FileRecord &file, const QDateTime &touched) {
             return file.normalizedPath().toLower().contains(QLatin1String("/downloads/"))
                 && file.byteSize() >= forgottenDownloadMinBytes && touched < cutoff180;
         }},
        {CleanupCard::Kind::oldInstallers,
         [&](const FileRecord &file, const QDateTime &touched) {
             return isInstaller(file.pathExtension()) && touched < cutoff30;
         }},
        {CleanupCard::Kind::oldScreenshots,
         [&](const FileRecord &file, const QDateTime &touched) {
             return file.category() == FileCategory::images && file.isScreenshot() && touched < cutoff90;
         }},
        {CleanupCard::Kind::largeOldVideos,
         [&](const FileRecord &file, const QDateTime &touched) {
             return file.category() == FileCategory::videos && file.byteSize() >= largeOldVideoMinBytes
                 && touched < cutoff180;
         }},
        {CleanupCard::Kind::largeFiles,
         [&](const FileRecord &file, const QDateTime &) { return file.byteSize() >= largeFileMinBytes; }},
    }};

    std::array<CleanupCard, 6> built;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        CleanupCard &card = built[i];
        card.id = rules[i].kind;
        card.title = title(card.id);
        card.detail = detail(card.id);
        card.symbol = symbol(card.id);
    }
    for (const std::shared_ptr<FileRecord> &file : files) {
        if (!file || file->availability() == AvailabilityState::cloudOnly)
            continue;
        const QDateTime touched = file->lastTouchedAt();
        for (std::size_t i = 0; i < rules.size(); ++i) {
            if (!rules[i].matches(*file, touched))
                continue;
            built[i].byteSize += file->byteSize();
            built[i].count += 1;
            built[i].fileIDs.append(file->id());
            built[i].fileSizes.append(file->byteSize());
        }
    }

    QList<CleanupCard> result;
    for (CleanupCard &card : built) {
        if (card.count > 0)
            result.append(std::move(card));
    }
    return result;
}

} // namespace CleanupAnalyzer

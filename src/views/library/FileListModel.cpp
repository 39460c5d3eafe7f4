/*
 * Presents the library's result files as table rows and keeps views in step with the state
 * objects. A new file list enters through filesChanged, which tries to pass it on as row steps in
 * changeInPlace and otherwise resets the model through adopt; both leave m_shown, m_rows and
 * m_revisions describing the same list. While row steps are being sent, row look-ups go through
 * m_diff and read from both the old and the new list. Thumbnails take their own path:
 * requestThumbnails fills a queue, pump starts a limited number, and arrived stores each result
 * and pumps again.
 */
#include "views/library/FileListModel.h"

#include "app/LibraryCommands.h"
#include "app/LibraryState.h"
#include "domain/ByteCountFormat.h"
#include "domain/DateText.h"
#include "platform/desktop/FileIcons.h"

#include <QGuiApplication>

#include <algorithm>

namespace {

const QString middleDot = QStringLiteral(" · ");

qreal devicePixelRatio()
{
    // Without a GUI application the cast gives null and the ratio is 1.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return app->devicePixelRatio();
    return 1.0;
}

// The picture scaled down to what the largest well shows of it: covering the well for images
// and videos, fitted inside its padding for other files. Never scaled up.
QPixmap wellPixmap(const QImage &image, bool fills)
{
    const qreal ratio = devicePixelRatio();
    const QSize well = fills
        ? FileListModel::largestWell
        : FileListModel::largestWell - QSize(2 * FileListModel::wellPadding, 2 * FileListModel::wellPadding);
    const QSize box = (QSizeF(well) * ratio).toSize();
    QImage scaled = image;
    // At ratio 2 an image's box is 400×256, so a 1000×1000 picture becomes 400×400 and covers it.
    // Another file's box is (200 - 16)×(128 - 16) doubled, 368×224, and the same picture becomes
    // 224×224.
    const QSize target = image.size().scaled(box, fills ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    // The aspect ratio is kept, so comparing widths is enough to tell shrinking from growing.
    if (target.width() < image.width())
        scaled = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap pixmap = QPixmap::fromImage(scaled);
    // Makes a pixmap 400 pixels wide at ratio 2 draw as 200 points.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace

FileListModel::FileListModel(const LibraryState &state, LibraryCommands &commands, QObject *parent)
    : QAbstractListModel(parent), m_state(state), m_thumbnails(thumbnailCacheKilobytes)
{
    // Holds a reference, so the commands must outlive the use of this source.
    m_source = [&commands](std::shared_ptr<FileRecord> record, QSizeF size) {
        return commands.thumbnail(std::move(record), size);
    };
    m_place = currentPlace();
    adopt(m_state.results().files());
    connect(&m_state.results(), &ResultsState::changed, this, [this](ResultsState::Changes what) {
        // Files come before thumbnails: when both changed, dropThumbnails must ask for rows of the
        // new list.
        if (what & ResultsState::Change::files)
            filesChanged();
        if (what & ResultsState::Change::thumbnails)
            dropThumbnails();
    });
    connect(&m_state.selection(), &SelectionState::changed, this, [this](SelectionState::Changes what) {
        // The change carries flags and no file ids, so the role is announced for all rows.
        if (what & SelectionState::Change::files)
            allRowsChanged({selectedRole});
        if (what & SelectionState::Change::mode)
            allRowsChanged({selectionModeRole});
    });
    connect(&m_state.trash(), &TrashState::changed, this, [this](TrashState::Changes what) {
        if (what & TrashState::Change::trashing)
            allRowsChanged({trashingRole});
    });
}

FileListModel::~FileListModel() = default;

int FileListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Views compare this count with the rows announced so far, so during a change it must follow
    // the steps and be neither the old nor the final size.
    return m_diff.isApplying() ? m_diff.interimCount() : int(m_shown.size());
}

int FileListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnTotal;
}

std::shared_ptr<FileRecord> FileListModel::record(int row) const
{
    if (m_diff.isApplying()) {
        if (row < 0 || row >= m_diff.interimCount())
            return nullptr;
        const int at = m_diff.interimAt(row);
        // A value of 0 or more is a row of the old list; a negative one is the complement of a row
        // in the new list, so -1 means m_next[0] and -4 means m_next[3]. The complement, unlike a
        // minus sign, can express row 0.
        return at >= 0 ? m_shown[at] : m_next[~at];
    }
    if (row < 0 || row >= m_shown.size())
        return nullptr;
    return m_shown[row];
}

QUuid FileListModel::fileID(int row) const
{
    const auto file = record(row);
    return file ? file->id() : QUuid();
}

int FileListModel::rowOf(const QUuid &fileID) const
{
    if (m_diff.isApplying()) {
        // The rows by id are those of the list before the change until it is over.
        for (int row = 0; row < m_diff.interimCount(); ++row) {
            // Each row in this range has a record, so the pointer needs no check.
            if (record(row)->id() == fileID)
                return row;
        }
        return -1;
    }
    return m_rows.value(fileID, -1);
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    // An invalid index or a row out of range ends here with an empty value, so the cases below can
    // rely on a record.
    const auto file = index.isValid() ? record(index.row()) : nullptr;
    if (!file)
        return {};
    const auto availability = [&file] { return file->availability(); };

    switch (role) {
    case Qt::AccessibleTextRole:
        // The name cell speaks for the whole file, as in "report.pdf, 1.2 MB · Jan 5, 2025"; other
        // cells read out what they display.
        if (index.column() == nameColumn)
            return file->displayName() + QStringLiteral(", ") + data(index, sizeAndDateRole).toString();
        return data(index, Qt::DisplayRole);
    case Qt::DisplayRole:
        switch (index.column()) {
        case nameColumn:
            return file->displayName();
        case kindColumn:
            return file->kindLabel();
        case sizeColumn:
            return ByteCountFormat::string(file->byteSize());
        case modifiedColumn:
            return DateText::mediumDateShortTime(file->modifiedAt(), systemZone(), QLocale());
        case locationColumn:
            return file->normalizedPath();
        default:
            return {};
        }
    case Qt::DecorationRole:
        if (index.column() == nameColumn)
            return icon(*file);
        return {};
    case Qt::ToolTipRole:
        // The delegate shortens the location in the middle, so the tip gives the full path.
        if (index.column() == locationColumn)
            return file->normalizedPath();
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == sizeColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    // From here on the column plays no part: any index of the row gives the same answer.
    case fileIDRole:
        return file->id();
    case sizeTextRole:
        return ByteCountFormat::string(file->byteSize());
    case dateTextRole:
        return DateText::mediumDate(file->modifiedAt(), systemZone(), QLocale());
    case dateTimeTextRole:
        return DateText::mediumDateShortTime(file->modifiedAt(), systemZone(), QLocale());
    case sizeAndDateRole:
        return ByteCountFormat::string(file->byteSize()) + middleDot
            + DateText::mediumDate(file->modifiedAt(), systemZone(), QLocale());
    case kindRole:
        return file->kindLabel();
    case locationRole:
        return file->normalizedPath();
    case selectedRole:
        return m_state.selection().isSelected(file->id());
    case selectionModeRole:
        return m_state.selection().isSelectionMode();
    case trashingRole:
        return m_state.trash().isTrashing(file->id());
    case dimmedRole:
        return availability() == AvailabilityState::unavailable;
    case secondaryNameRole: {
        const AvailabilityState state = availability();
        return state == AvailabilityState::unavailable || state == AvailabilityState::missing;
    }
    case cloudOnlyRole:
        return availability() == AvailabilityState::cloudOnly;
    case fillsPreviewRole:
        return file->category() == FileCategory::images || file->category() == FileCategory::videos;
    case isImageRole:
        return file->category() == FileCategory::images;
    case thumbnailRole:
        // A kept entry with a null pixmap records that the file has no picture. The view gets the
        // same empty value as before an arrival, but requestThumbnails sees the entry and does not
        // ask again.
        if (const Thumbnail *kept = keptThumbnail(*file); kept && !kept->pixmap.isNull())
            return kept->pixmap;
        return {};
    default:
        return {};
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case nameColumn:
        return QStringLiteral("Name");
    case kindColumn:
        return QStringLiteral("Kind");
    case sizeColumn:
        return QStringLiteral("Size");
    case modifiedColumn:
        return QStringLiteral("Modified");
    case locationColumn:
        return QStringLiteral("Location");
    default:
        return {};
    }
}

Qt::ItemFlags FileListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> FileListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(fileIDRole, "fileID");
    names.insert(sizeTextRole, "sizeText");
    names.insert(dateTextRole, "dateText");
    names.insert(selectedRole, "selected");
    names.insert(dimmedRole, "dimmed");
    names.insert(thumbnailRole, "thumbnail");
    return names;
}

const QTimeZone &FileListModel::systemZone() const
{
    // Looking the zone up costs more than formatting the date; a paint asks for dozens of dates.
    if (!m_zoneAge.isValid() || m_zoneAge.hasExpired(zoneLifetimeMs)) {
        m_zone = QTimeZone::systemTimeZone();
        // Restarts the age, so a changed system zone is picked up by the first date asked for
        // after the lifetime of one second.
        m_zoneAge.start();
    }
    return m_zone;
}

QIcon FileListModel::icon(const FileRecord &file) const
{
    // Kept per stored type, so that painting a row asks the MIME database nothing.
    const QString type = file.contentTypeIdentifier();
    if (const auto kept = m_icons.constFind(type); kept != m_icons.cend())
        return *kept;
    // The first file of a type decides the icon for later ones with the same identifier.
    return *m_icons.insert(type, FileIcons::icon(file.contentType()));
}

FileListModel::Place FileListModel::currentPlace() const
{
    const NavigationState &navigation = m_state.navigation();
    return Place{navigation.selectedCategory(), navigation.selectedTool(), navigation.selectedRootID(),
                 navigation.selectedSourceHost(), m_state.results().parsedQuery()};
}

void FileListModel::filesChanged()
{
    // A view that answers a step by changing the view model's files again gets the newer list
    // once this change is over.
    if (m_diff.isApplying()) {
        m_filesChangedAgain = true;
        return;
    }
    do {
        // Cleared before the list is read, so that a change noted while the steps are sent leads
        // to another round.
        m_filesChangedAgain = false;
        // A copy, as the view model's list may be replaced while the change is passed on.
        const Records next = m_state.results().files();
        const Place place = currentPlace();
        const bool elsewhere = place != m_place;
        m_place = place;
        // Another place skips the comparison altogether, even if the two lists share files.
        if (elsewhere || !changeInPlace(next)) {
            beginResetModel();
            adopt(next);
            endResetModel();
        }
    } while (m_filesChangedAgain);
}

bool FileListModel::changeInPlace(const Records &next)
{
    constexpr int prefetchDistance = 8;
    // Read only: the shown list shares its data with the one the view model lets go of.
    const Records &shown = m_shown;
    const int oldCount = int(shown.size());
    const int newCount = int(next.size());
    // Ids are unique keys in m_rows: five rows with one id twice give four entries, and rows could
    // not be matched by id.
    if (m_rows.size() != oldCount)
        return false; // the shown list held an id twice

    // The new rows by id with their revisions, gathered while the rows are located; the rows
    // changed since they were shown are those of another record or revision.
    std::vector<quint64> &revisions = m_nextRevisions;
    // The buffer is a member and is swapped with m_revisions at the end, so its memory serves the
    // next change.
    revisions.resize(newCount);
    QHash<QUuid, int> rows;
    rows.reserve(newCount);
    const auto locate = [&](int row, int expected) {
        // The records lie all over the heap: ask for the ones a few rows on while this one is read.
        if (row + prefetchDistance < newCount)
            __builtin_prefetch(next[row + prefetchDistance].get());
        const FileRecord &file = *next[row];
        const qsizetype listed = rows.size();
        rows.insert(file.id(), row);
        // Inserting an id already present leaves the size as it was, which reveals a duplicate in
        // the new list; it is reported to the plan instead of a row.
        if (rows.size() == listed)
            return IdListDiff::repeated;
        revisions[row] = file.revision();
        // The same record as the old row after the last one found, or a look-up.
        return expected < oldCount && next[row] == shown[expected] ? expected : m_rows.value(file.id(), -1);
    };
    const auto changed = [&](int row, int old) {
        // Records are shared and can be written in place, so the same pointer may hold new
        // contents. The revision stored when the row was shown tells the difference; asking the
        // old list's record would return the new revision.
        return next[row] != shown[old] || revisions[row] != m_revisions[old];
    };
    // Up to here only the scratch buffer and local rows were written, so returning false leaves
    // the shown list intact for the reset.
    if (!m_diff.plan(oldCount, newCount, locate, changed))
        return false;

    // While the steps are sent, each row is an old row or a new one.
    m_next = next;
    m_diff.apply(*this);
    // The steps are over, and the members move to the new list together before the next signal.
    // Doing this earlier would make record mix up rows during the steps; doing it after
    // dataChanged would let views read old records.
    m_next = {};
    std::swap(m_revisions, revisions);
    m_shown = next;
    m_rows = std::move(rows);
    // The queue was built for rows that may now show other files; a view has to request its rows
    // again.
    m_waiting.clear();

    // The records written since they were shown, in runs; many runs go as one range.
    const int lastColumn = columnTotal - 1;
    // Without a role list, all roles of these rows count as changed.
    for (const auto &[first, last] : m_diff.changedRanges())
        Q_EMIT dataChanged(index(first, 0), index(last, lastColumn));
    Q_EMIT rowsChangedInPlace();
    return true;
}

void FileListModel::adopt(const Records &next)
{
    m_shown = next;
    m_rows.clear();
    m_rows.reserve(next.size());
    m_revisions.resize(next.size());
    for (int row = 0; row < next.size(); ++row) {
        const FileRecord &file = *next[row];
        // For a repeated id the later row wins, and the smaller count of m_rows turns the next
        // change into a reset.
        m_rows.insert(file.id(), row);
        m_revisions[row] = file.revision();
    }
    // Requests for files that left wait no longer; those under way finish and are dropped.
    m_waiting.clear();
}

void FileListModel::allRowsChanged(const QList<int> &roles)
{
    const int rows = rowCount();
    // An empty list has no valid last index to announce.
    if (rows > 0)
        Q_EMIT dataChanged(index(0, 0), index(rows - 1, columnTotal - 1), roles);
}

void FileListModel::setThumbnailSource(ThumbnailSource source)
{
    // Requests already started go on with their own copy of the earlier source.
    m_source = std::move(source);
    m_thumbnails.clear();
    m_waiting.clear();
}

const FileListModel::Thumbnail *FileListModel::keptThumbnail(const FileRecord &record) const
{
    const Thumbnail *kept = m_thumbnails.object(record.id());
    // An entry made for another size or date counts as absent; the next arrival replaces it under
    // the same id. The pointer belongs to the cache and may be deleted by a later insert, so it is
    // not to be held on to.
    if (kept && kept->byteSize == record.byteSize() && kept->modifiedAt == record.modifiedAtSeconds())
        return kept;
    return nullptr;
}

void FileListModel::dropThumbnails()
{
    // Emptied before the signal, so that a view reading the role in response finds no old picture.
    m_thumbnails.clear();
    allRowsChanged({thumbnailRole});
    if (m_requestedRows)
        requestThumbnails(m_requestedRows->first, m_requestedRows->second);
}

void FileListModel::requestThumbnails(int firstRow, int lastRow)
{
    // Remembered as given, before clamping and even without a source, so that dropThumbnails can
    // repeat the request.
    m_requestedRows = {firstRow, lastRow};
    m_waiting.clear();
    if (!m_source)
        return;
    // Rows -3 to 12 of a ten-row list become 0 to 9, which makes each record below non-null. In an
    // empty list the last row is -1 and the loop does not run.
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, rowCount() - 1);
    for (int row = firstRow; row <= lastRow; ++row) {
        auto file = record(row);
        if (!keptThumbnail(*file) && !m_running.contains(file->id()))
            m_waiting.append(std::move(file));
    }
    pump();
}

void FileListModel::pump()
{
    // With 20 files waiting, the first 6 start and 14 stay until a slot frees up. Both conditions
    // are read anew each turn, as a request that finishes at once calls pump again through
    // arrived.
    while (m_running.size() < maxThumbnailRequests && !m_waiting.isEmpty())
        start(m_waiting.takeFirst());
}

void FileListModel::start(std::shared_ptr<FileRecord> file)
{
    // Must precede the coroutine, which may finish before it returns: arrived would then remove
    // the id first, and a later insert would occupy the slot for good.
    m_running.insert(file->id());
    // What the coroutine needs is passed as parameters, which are copied into its frame; captures
    // would die with the temporary lambda at the first suspension. The shared pointer keeps the
    // record alive meanwhile.
    [](QPointer<FileListModel> self, ThumbnailSource source, std::shared_ptr<FileRecord> record) -> QCoro::Task<> {
        std::optional<QImage> image;
        try {
            image = co_await source(record, thumbnailSize);
        } catch (const std::exception &) {
            // A failed request is treated like a file without a picture, so its slot is still
            // released.
            image.reset();
        }
        // The model may have been destroyed during the wait.
        if (self)
            self->arrived(record, image);
    }(QPointer<FileListModel>(this), m_source, std::move(file));
}

void FileListModel::arrived(const std::shared_ptr<FileRecord> &file, const std::optional<QImage> &image)
{
    // Comes before the checks, so that a dropped result also frees its slot.
    m_running.remove(file->id());
    // A file that left gives -1, for which record returns null.
    const int row = rowOf(file->id());
    const auto current = record(row);
    // A file no longer listed, or changed since it was asked for, gets nothing.
    if (current && current->byteSize() == file->byteSize()
        && current->modifiedAtSeconds() == file->modifiedAtSeconds()) {
        // Stored even without an image, so that the file is not asked for again while the entry
        // lasts.
        auto *kept = new Thumbnail;
        kept->byteSize = file->byteSize();
        kept->modifiedAt = file->modifiedAtSeconds();
        if (image && !image->isNull())
            kept->pixmap = wellPixmap(*image, data(index(row), fillsPreviewRole).toBool());
        // The cost is in kilobytes at 4 bytes a pixel: 400×400 gives 640000 bytes, so 1 + 625 =
        // 626. The extra 1 makes entries without a picture count towards the budget too.
        const qsizetype bytes = qsizetype(kept->pixmap.width()) * kept->pixmap.height() * 4;
        // The cache takes ownership and may delete the entry at once, so `kept` is not used after
        // this.
        m_thumbnails.insert(file->id(), kept, qsizetype(1 + bytes / 1024));
        Q_EMIT dataChanged(index(row, nameColumn), index(row, nameColumn), {thumbnailRole});
    }
    pump();
}

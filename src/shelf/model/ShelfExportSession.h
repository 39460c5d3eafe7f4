#pragma once

#include "shelf/model/ExportEstimate.h"
#include "shelf/model/ExportPreset.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <memory>
#include <optional>

class DesktopServices;
class FolderChooser;
class ShelfItemList;
class ShelfServices;

// The export of one shelf's items: the preset and its size estimates, the phase (collecting,
// exporting, ready), the results a drag hands on, the error to show, and saving to a folder
// the user chooses. Reads the items it exports from the shelf's item list. Every property tells
// its observers only when its value really changes. Lives on the GUI thread.
class ShelfExportSession : public QObject
{
    Q_OBJECT

public:
    // The export state. `done` and `total` count the files of a running export.
    struct Phase
    {
        enum class Kind { exporting, collecting, ready };

        Kind kind = Kind::collecting;
        int done = 0;
        int total = 0;

        static Phase exporting(int done, int total) { return {Kind::exporting, done, total}; }
        static Phase collecting() { return {Kind::collecting, 0, 0}; }
        static Phase ready() { return {Kind::ready, 0, 0}; }

        bool operator==(const Phase &other) const
        {
            return kind == other.kind && (kind != Kind::exporting || (done == other.done && total == other.total));
        }
    };

    explicit ShelfExportSession(const ShelfItemList &items, QObject *parent = nullptr);
    ~ShelfExportSession() override;

    const ExportPreset &preset() const { return m_preset; }
    // A new preset refreshes the estimates.
    void setPreset(const ExportPreset &preset);
    bool zipResults() const { return m_zipResults; }
    void setZipResults(bool zip);
    const QHash<QUuid, ExportEstimate> &estimates() const { return m_estimates; }
    void setEstimates(const QHash<QUuid, ExportEstimate> &estimates);
    Phase phase() const { return m_phase; }
    void setPhase(const Phase &phase);
    bool isReady() const { return m_phase.kind == Phase::Kind::ready; }
    const QList<QUrl> &results() const { return m_results; }
    void setResults(const QList<QUrl> &results);
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    void setErrorMessage(const std::optional<QString> &message);
    // File items whose estimate failed in the current refresh: settled, yet without a size.
    const QSet<QUuid> &failedEstimates() const { return m_failedEstimates; }

    // What estimates, exports and extracts text; none unless set.
    void setServices(ShelfServices *services) { m_services = services; }
    ShelfServices *services() const { return m_services; }
    // Where save() asks for its folder; nothing is saved unless set.
    void setFolderChooser(FolderChooser *chooser) { m_folderChooser = chooser; }
    // Where save() reveals the folder it wrote to; nothing is revealed unless set.
    void setDesktopServices(DesktopServices *desktop) { m_desktop = desktop; }

    // Recomputes the size estimates of the file items under the current preset.
    void refreshEstimates();
    // Drops the estimates (and failed ones) of items that left the shelf.
    void forgetEstimates(const QSet<QUuid> &ids);
    // Drops every estimate and failed one.
    void clearEstimates();

    // Sum of the sources' and of the outputs' sizes over the file items with an estimate.
    qint64 totalOriginalBytes() const;
    qint64 totalOutputBytes() const;
    // Every file item has an estimate (true without file items).
    bool estimatesComplete() const;
    // Every file item has an estimate or a failed one: the totals will not change any more.
    bool estimatesSettled() const;

    // Writes prepared copies of every item into a fresh folder and offers them as results
    // (zipped into one archive when zipResults is on and there are two or more). A failure
    // ends it with errorMessage set; what was written stays.
    QCoro::Task<> exportItems();
    // Asks for a folder and copies the files into it under free names, then shows the folder.
    QCoro::Task<> save(QList<QUrl> urls);
    // Hands the files to `desktop`'s mail program for a new message; when none takes them,
    // errorMessage says so.
    QCoro::Task<> email(QList<QUrl> urls, DesktopServices &desktop);
    // Offers the files as results (nothing for an empty list).
    void showResults(const QList<QUrl> &urls);
    // Back to collecting, with no results.
    void returnToEditing();
    // Back to collecting when ready: the results no longer match the items.
    void leaveReady();

Q_SIGNALS:
    void presetChanged();
    void zipResultsChanged();
    void estimatesChanged();
    void phaseChanged();
    void resultsChanged();
    void errorMessageChanged();
    void failedEstimatesChanged();

private:
    QCoro::Task<> runEstimates(quint64 generation, QList<QPair<QUuid, QUrl>> pairs, ExportPreset preset,
                               std::shared_ptr<std::atomic_bool> cancelled);
    // Keeps the result of the running refresh for the item (none: its estimate failed) until
    // the next turn of the event loop, which stores every result kept by then at once.
    void keepEstimate(const QUuid &id, const std::optional<ExportEstimate> &estimate);
    void storeKeptEstimates();

    const ShelfItemList &m_items;
    ExportPreset m_preset = ExportPreset::email();
    bool m_zipResults = false;
    QHash<QUuid, ExportEstimate> m_estimates;
    Phase m_phase;
    QList<QUrl> m_results;
    std::optional<QString> m_errorMessage;
    ShelfServices *m_services = nullptr;
    FolderChooser *m_folderChooser = nullptr;
    DesktopServices *m_desktop = nullptr;
    quint64 m_estimateGeneration = 0;
    std::shared_ptr<std::atomic_bool> m_estimateCancel;
    QSet<QUuid> m_failedEstimates;
    QList<QPair<QUuid, std::optional<ExportEstimate>>> m_keptEstimates;
};

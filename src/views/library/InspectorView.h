#pragma once

#include "domain/FileRecord.h"

#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>

class ContentUnavailableView;
class DisclosureSection;
class InspectorIconButton;
class InspectorPreview;
class LibraryCommands;
class LibraryQueries;
class ResultsState;
class SelectionState;
class LineLimitedLabel;
class MultiSelectionSummary;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;

// The details pane of the library: "No Selection" when nothing is selected, the summary of
// several selected files, or the sheet of one file: its preview, name, facts, recognised text,
// location and actions. Every action works on the library's selection, which is the file
// shown. The pane tells the library while the pointer is over it.
class InspectorView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kThumbnailSide = 520;

    // Shows the selection, with the selected files' records from `queries`, and repaints when
    // the selection or the results change; its buttons act through `commands`.
    InspectorView(const SelectionState &selection, const ResultsState &results, LibraryCommands &commands,
                  const LibraryQueries &queries, QWidget *parent = nullptr);
    ~InspectorView() override;

    // The page shown: "inspectorEmpty", "multiSelectionSummary" or "inspectorSheet".
    QWidget *currentPage() const;
    // The id of the file whose sheet shows, if any.
    std::optional<QUuid> shownFileID() const { return m_shownID; }
    InspectorPreview *preview() const { return m_preview; }
    bool pathExpanded() const { return m_pathExpanded; }

    // The facts' label texts: "Kind", "Size", "Created", "Modified", "Source", "Status".
    static QStringList factLabels();
    // "Unavailable", "Missing"; empty for an available file (and for the cloud-only state, which
    // files on this system never have).
    static QString statusText(AvailabilityState availability);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildSheet();
    QWidget *addFact(const QString &label, QWidget *parent);
    void refresh();
    void showFile(const FileRecord &record);
    void loadThumbnail(std::shared_ptr<FileRecord> record);
    void copyText();

    const SelectionState &m_selection;
    LibraryCommands &m_commands;
    const LibraryQueries &m_queries;
    QStackedWidget *m_pages = nullptr;
    ContentUnavailableView *m_empty = nullptr;
    MultiSelectionSummary *m_summary = nullptr;
    QScrollArea *m_sheet = nullptr;
    InspectorPreview *m_preview = nullptr;
    LineLimitedLabel *m_name = nullptr;
    QList<QWidget *> m_factRows;
    QList<QLabel *> m_factValues;
    DisclosureSection *m_recognised = nullptr;
    QLabel *m_recognisedText = nullptr;
    DisclosureSection *m_location = nullptr;
    QLabel *m_path = nullptr;
    QPushButton *m_open = nullptr;
    InspectorIconButton *m_copyText = nullptr;

    std::optional<QUuid> m_shownID;
    quint64 m_thumbnailRequest = 0; // the number of the latest request; older results are dropped
    bool m_pathExpanded = false;
};

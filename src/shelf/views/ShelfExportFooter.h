#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "views/common/MotionCurve.h"

#include <functional>
#include <optional>

class BusyIndicator;
class Clock;
class ClockAnimation;
class MultiFileDragHandle;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class ShelfStore;
struct ExportPreset;

// The bottom band of an expanded shelf, by the shelf's export phase: while collecting, the
// preset picker, the Zip switch, the predicted sizes with the saving and the Export button;
// while exporting, the progress; once ready, the hand-out row that drags every prepared file
// out at once, with Back, Show in Folder and Save…. It keeps no state of its own and follows
// the shelf's signals. When the predicted total changes, the two totals count from what they
// showed to the new sums on a spring (at once with reduced motion).
class ShelfExportFooter : public QWidget
{
    Q_OBJECT

public:
    // Shows files selected in the file manager.
    using Reveal = std::function<void(const QStringList &paths)>;

    ShelfExportFooter(ShelfStore &shelf, Clock &clock, Reveal reveal, QWidget *parent = nullptr);

    // How the totals count to a new predicted size.
    static MotionCurve countMotion() { return MotionCurve::spring(0.5, 0.85); }

    // "Preparing 1 of 3…".
    static QString progressText(int done, int total);
    // "Export" for one item, else "Export N".
    static QString exportTitle(qsizetype items);
    // "Drag the file out" for one result, else "Drag all N out".
    static QString handOutTitle(qsizetype results);
    // The saving in whole percent, halves away from zero; none without an original size. It
    // may be zero or negative.
    static std::optional<int> savingPercent(qint64 originalBytes, qint64 outputBytes);
    // "−N%" for a saving of at least 1 %, else nothing.
    static QString badgeText(std::optional<int> percent);
    // What a preset prepares images for, in one line.
    static QString purpose(const ExportPreset &preset);

    // Return: Export while collecting; false when the footer has no default action now.
    bool runDefaultAction();

    // The page shown now.
    QWidget *currentPage() const;
    MultiFileDragHandle *handOut() const { return m_handOut; }
    // The totals shown now (they count while the predicted size changes).
    qint64 shownOriginalBytes() const { return m_shownOriginal; }
    qint64 shownOutputBytes() const { return m_shownOutput; }
    bool isCounting() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    // The secondary, tertiary and green texts, from the palette now.
    void applyColors();
    QWidget *makeExportingPage();
    QWidget *makePreparePage();
    QWidget *makeReadyPage();
    void refreshPhase();
    void refreshPreset();
    void refreshItems();
    void refreshSizes();
    void refreshResults();
    void showTotals(qint64 original, qint64 output);

    QPointer<ShelfStore> m_shelf;
    Reveal m_reveal;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_exportingPage = nullptr;
    QWidget *m_preparePage = nullptr;
    QWidget *m_readyPage = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_progressText = nullptr;
    QToolButton *m_presetPicker = nullptr;
    QLabel *m_presetDetail = nullptr;
    QCheckBox *m_zip = nullptr;
    QWidget *m_measuring = nullptr;
    BusyIndicator *m_busy = nullptr;
    QWidget *m_totals = nullptr;
    QLabel *m_measuringText = nullptr;
    QLabel *m_arrow = nullptr;
    QLabel *m_originalTotal = nullptr;
    QLabel *m_outputTotal = nullptr;
    QLabel *m_badge = nullptr;
    QPushButton *m_export = nullptr;
    MultiFileDragHandle *m_handOut = nullptr;
    QLabel *m_handOutTitle = nullptr;

    ClockAnimation *m_count;
    qint64 m_shownOriginal = 0;
    qint64 m_shownOutput = 0;
    // The sums the totals show or count to; none while they measure.
    std::optional<std::pair<qint64, qint64>> m_totalsTarget;
};

/*
 * Holds the setters that need more than a plain assignment, the status message's timer and the
 * flush that ends an operation. A setter that changes a value emits that value's own signal at
 * once and marks its group or state object; flushGroups() then reports the marks, immediately or
 * when the outermost ChangeBatch closes.
 */
#include "app/LibraryState.h"

#include "library/search/ParsedQuery.h"
#include "platform/core/ClockTimer.h"
#include "platform/core/SystemClock.h"

// The initializers rely on the declaration order in the header: the own clock exists before
// m_clock refers to it, and the timer comes after both.
LibraryState::LibraryState(Clock *clock, QObject *parent)
    : QObject(parent), m_ownClock(clock ? nullptr : std::make_unique<SystemClock>()), m_clock(clock ? *clock : *m_ownClock),
      m_statusTimer(new ClockTimer(m_clock, this))
{
    connect(m_statusTimer, &ClockTimer::timeout, this, [this] {
        assign(m_statusMessage, std::optional<QString>(), &LibraryState::statusMessageChanged);
    });
    // Roots written in place (the same objects, a new state) are announced with rootsChanged
    // alone: the navigation reports them too.
    connect(this, &LibraryState::rootsChanged, this,
            [this] { noteChanged(m_navigationState, NavigationState::Change::roots); });
}

LibraryState::~LibraryState() = default;

// Values the views write.

void LibraryState::setViewMode(ViewMode mode)
{
    assign(m_results.m_viewMode, mode, &LibraryState::viewModeChanged, noGroup, m_results, ResultsState::Change::viewMode);
}

void LibraryState::setParsedQuery(const ParsedQuery &value)
{
    // Defined here because comparing and copying the query needs its full type, which the header
    // only declares.
    assign(*m_results.m_parsedQuery, value, &LibraryState::parsedQueryChanged, noGroup, m_results,
           ResultsState::Change::parsedQuery);
}

void LibraryState::setShowInspector(bool show)
{
    assign(m_showInspector, show, &LibraryState::showInspectorChanged);
}

void LibraryState::setErrorMessage(const std::optional<QString> &message)
{
    assign(m_errorMessage, message, &LibraryState::errorMessageChanged);
}

void LibraryState::setTrashToast(const std::optional<TrashToast> &toast)
{
    assign(m_trash.m_trashToast, toast, &LibraryState::trashToastChanged, noGroup, m_trash, TrashState::Change::toast);
}

void LibraryState::setStatusMessage(const std::optional<QString> &value)
{
    // Tells the flush at the end of this batch to spare the message.
    if (m_batchDepth > 0)
        m_statusSetInBatch = true;
    // The timer restarts even for an equal text, where assign() returns early without a signal.
    if (value)
        m_statusTimer->start(m_statusMessageDuration);
    else
        m_statusTimer->stop();
    assign(m_statusMessage, value, &LibraryState::statusMessageChanged);
}

void LibraryState::setLastingStatusMessage(const QString &value)
{
    if (m_batchDepth > 0)
        m_statusSetInBatch = true;
    // A time-out left from an earlier notice would otherwise remove this one.
    m_statusTimer->stop();
    assign(m_statusMessage, std::optional<QString>(value), &LibraryState::statusMessageChanged);
}

void LibraryState::flushGroups()
{
    // The marks are taken and cleared before anything is emitted, so a slot that writes state
    // again gets a flush of its own and these changes are not reported twice.
    const unsigned dirty = m_dirtyGroups;
    m_dirtyGroups = noGroup;
    // Another page: the notice of what was done on the last one goes, unless this very
    // operation set it.
    const bool keepStatus = std::exchange(m_statusSetInBatch, false);
    // A message from an earlier operation goes here, before navigationChanged, so slots of that
    // signal already find it gone.
    if ((dirty & navigationGroup) && !keepStatus)
        setStatusMessage(std::nullopt);
    if (dirty & selectionGroup)
        Q_EMIT selectionChanged();
    if (dirty & navigationGroup)
        Q_EMIT navigationChanged();
    if (dirty & indexingGroup)
        Q_EMIT indexingChanged();
    if (dirty & dashboardGroup)
        Q_EMIT dashboardDataChanged();
    flushChanges(m_results);
    flushChanges(m_navigationState);
    flushChanges(m_indexing);
    flushChanges(m_dashboard);
    flushChanges(m_selectionState);
    flushChanges(m_trash);
}

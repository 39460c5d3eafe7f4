/*
 * Builds the duplicates page once and from then on switches its state. refresh() derives the Scan
 * button's look and the shown content from the dashboard's scanning flag and groups; it runs at
 * the end of construction and when either changes. Input goes the other way: the button asks the
 * commands for a scan, and a click or key on a row goes through showGroup() to the commands. The
 * page learns of a scan's start and end from the dashboard's signal, not from the button.
 */
#include "views/dashboard/DuplicatesView.h"

#include "app/DashboardState.h"
#include "app/LibraryCommands.h"
#include "views/dashboard/DuplicateGroupDelegate.h"
#include "views/dashboard/DuplicateGroupListModel.h"
#include "views/design/Spacing.h"
#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"
#include "views/common/BusyIndicator.h"
#include "views/common/ContentUnavailableView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

DuplicatesView::DuplicatesView(const DashboardState &dashboard, LibraryCommands &commands, QWidget *parent)
    : QWidget(parent), m_dashboard(dashboard), m_commands(commands)
{
    setObjectName(QStringLiteral("duplicatesPage"));
    setAccessibleName(QStringLiteral("Duplicates"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xs);
    auto *title = new QLabel(QStringLiteral("Duplicates"), this);
    title->setObjectName(QStringLiteral("duplicatesTitle"));
    title->setFont(TextStyles::font(TextStyle::title2, QFont::DemiBold));
    texts->addWidget(title);
    auto *subtitle =
        new QLabel(QStringLiteral("Exact byte matches (SHA-256). Keep at least one copy in each group."), this);
    subtitle->setObjectName(QStringLiteral("duplicatesSubtitle"));
    subtitle->setFont(TextStyles::font(TextStyle::callout));
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    header->addLayout(texts, 1);
    header->addSpacing(Spacing::m);

    m_scan = new QPushButton(this);
    m_scan->setObjectName(QStringLiteral("scanButton"));
    m_scan->setAccessibleName(QStringLiteral("Scan"));
    m_scan->setToolTip(QStringLiteral("Scan for exact duplicates"));
    // refresh() empties the text during a scan; the minimum width, measured from the word itself,
    // keeps the button from collapsing around the spinner.
    m_scan->setMinimumWidth(m_scan->fontMetrics().horizontalAdvance(QStringLiteral("Scan")) + 56);
    // A child of the button that no layout places, so centreSpinner() has to position it.
    m_spinner = new BusyIndicator(m_scan);
    m_spinner->hide();
    connect(m_scan, &QPushButton::clicked, this, [this] {
        // The scan runs in the library; the button does not wait for it.
        m_commands.scanDuplicates();
    });
    header->addWidget(m_scan, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    m_divider = new QWidget(this);
    m_divider->setObjectName(QStringLiteral("duplicatesDivider"));
    m_divider->setFixedHeight(1);
    m_divider->setAutoFillBackground(true);
    layout->addWidget(m_divider);

    m_content = new QStackedWidget(this);
    m_content->setObjectName(QStringLiteral("duplicatesContent"));
    m_scanning = new ContentUnavailableView(QStringLiteral("Scanning for duplicates\u2026"),
                                            QStringLiteral("doc.on.doc"), QString(), m_content);
    m_scanning->setObjectName(QStringLiteral("duplicatesScanning"));
    m_empty = new ContentUnavailableView(
        QStringLiteral("No exact duplicates found"), QStringLiteral("checkmark.circle"),
        QStringLiteral("Run a scan after indexing. Hard links and zero-byte files are excluded."), m_content);
    m_empty->setObjectName(QStringLiteral("duplicatesEmpty"));

    m_list = new QListView(m_content);
    m_list->setObjectName(QStringLiteral("duplicateGroupList"));
    m_list->setAccessibleName(QStringLiteral("Duplicate groups"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setAttribute(Qt::WA_Hover);
    // Rows are not selected; the keyboard works on the list's current index instead, which
    // eventFilter() reads.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Lets the view measure one row and reuse its height for the rest. A delegate whose height
    // varied by row would break this.
    m_list->setUniformItemSizes(true);
    // Neither the list nor its viewport fills its background, so the page colour from paintEvent()
    // shows between the rows.
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->setCursor(Qt::PointingHandCursor);
    m_groups = new DuplicateGroupListModel(m_dashboard, m_list);
    m_list->setModel(m_groups);
    m_list->setItemDelegate(new DuplicateGroupDelegate(m_list));
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { showGroup(index.row()); });
    // Installed once m_spinner and m_groups exist, since eventFilter() leads to both.
    m_list->installEventFilter(this);
    m_scan->installEventFilter(this);

    m_content->addWidget(m_scanning);
    m_content->addWidget(m_list);
    m_content->addWidget(m_empty);
    layout->addWidget(m_content, 1);

    connect(&m_dashboard, &DashboardState::changed, this, [this](DashboardState::Changes what) {
        if (what & (DashboardState::Change::duplicateGroups | DashboardState::Change::isScanningDuplicates))
            refresh();
    });
    // Needed once by hand: changeEvent() reports later palette changes, not the palette the page
    // starts with.
    updateDivider();
    refresh();
}

QWidget *DuplicatesView::currentContent() const
{
    return m_content->currentWidget();
}

void DuplicatesView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Surface::content(palette()));
}

void DuplicatesView::changeEvent(QEvent *event)
{
    // The divider holds its own copy of the hairline colour, which would keep the old theme's tone
    // without this.
    if (event->type() == QEvent::PaletteChange)
        updateDivider();
    QWidget::changeEvent(event);
}

void DuplicatesView::updateDivider()
{
    QPalette colours = m_divider->palette();
    colours.setColor(QPalette::Window, Surface::hairline(palette()));
    m_divider->setPalette(colours);
}

bool DuplicatesView::eventFilter(QObject *watched, QEvent *event)
{
    // The layout may size the button after refresh() has placed the spinner, so each resize
    // centres it again.
    if (watched == m_scan && event->type() == QEvent::Resize)
        centreSpinner();
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Key_Return is the main key and Key_Enter the keypad's. Without a current row the keys go
        // on to the list as usual.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space)
            && m_list->currentIndex().isValid()) {
            showGroup(m_list->currentIndex().row());
            // Consumed, so that the list does not act on the same key as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DuplicatesView::refresh()
{
    const bool scanning = m_dashboard.isScanningDuplicates();
    const bool hasGroups = !m_dashboard.duplicateGroups().isEmpty();

    m_scan->setEnabled(!scanning);
    if (scanning) {
        // Text and icon both go, leaving the button's face to the spinner; the accessible name
        // from the constructor still says what the button is.
        m_scan->setText(QString());
        m_scan->setIcon(QIcon());
        centreSpinner();
        m_spinner->show();
    } else {
        m_spinner->hide();
        m_scan->setText(QStringLiteral("Scan"));
        m_scan->setIcon(Symbol::icon(QStringLiteral("arrow.triangle.2.circlepath")));
    }
    m_scan->setAccessibleDescription(scanning ? QStringLiteral("Scanning") : QString());

    // Groups win over the scanning flag: while the dashboard still holds groups, a new scan leaves
    // them visible and clickable, and the button alone shows the progress. Without groups, a
    // running scan gets the waiting state and anything else the empty one, also before a first
    // scan.
    if (hasGroups)
        m_content->setCurrentWidget(m_list);
    else if (scanning)
        m_content->setCurrentWidget(m_scanning);
    else
        m_content->setCurrentWidget(m_empty);
}

void DuplicatesView::centreSpinner()
{
    // Relative to the button: a 16 by 16 spinner in a button of 100 by 32 goes to (42, 8).
    m_spinner->move((m_scan->width() - m_spinner->width()) / 2, (m_scan->height() - m_spinner->height()) / 2);
}

void DuplicatesView::showGroup(int row)
{
    // A row past the end of the current groups yields no group, and then no command is sent.
    if (const std::optional<DuplicateGroup> group = m_groups->group(row))
        m_commands.showDuplicateGroup(*group);
}

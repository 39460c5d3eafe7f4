/*
 * Shows the latest downloads under a column header, or a line of text when there are none. The
 * dashboard state supplies the files, and a change there replaces all the rows; selection,
 * trashing and indexing changes just update what is already on screen. Nothing is changed in the
 * state directly: "View all" and the row gestures go through the commands, and requests for a file
 * menu leave as a signal. Whether the Source column shows is kept here, so that it outlives the
 * rows.
 */
#include "views/dashboard/HomeDownloadsTable.h"

#include "app/DashboardState.h"
#include "app/IndexingState.h"
#include "app/LibraryCommands.h"
#include "app/SelectionState.h"
#include "app/TrashState.h"
#include "domain/SidebarTool.h"
#include "views/dashboard/HomeDivider.h"
#include "views/dashboard/HomeDownloadRow.h"
#include "views/dashboard/HomeFileGestures.h"
#include "views/dashboard/HomeLabel.h"
#include "views/dashboard/HomeLinkButton.h"
#include "views/dashboard/HomePictures.h"
#include "views/dashboard/HomeRetire.h"
#include "views/dashboard/HomeVisibility.h"
#include "views/design/Radius.h"
#include "views/design/Surface.h"
#include "views/design/TextStyle.h"
#include "views/library/TrashDropEffect.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The column header's rounded well.
class HeaderWell : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), Radius::medium, Radius::medium);
        painter.fillPath(shape, Surface::well(palette()));
    }
};

} // namespace

HomeDownloadsTable::HomeDownloadsTable(const DashboardState &dashboard, const SelectionState &selection,
                                       const TrashState &trash, const IndexingState &indexing,
                                       LibraryCommands &commands, Clock &clock, QWidget *parent)
    : QWidget(parent), m_dashboard(dashboard), m_selection(selection), m_trash(trash), m_indexing(indexing),
      m_commands(commands), m_gestures(new HomeFileGestures(commands, clock, this))
{
    setObjectName(QStringLiteral("downloadsTable"));
    // Menu requests from gestures and from a row's actions button end in the same signal, so a
    // listener handles one case.
    connect(m_gestures, &HomeFileGestures::menuRequested, this, &HomeDownloadsTable::fileMenuRequested);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    auto *title = new HomeLabel(QStringLiteral("Recently downloaded"), TextStyles::font(TextStyle::title3, QFont::Bold),
                                HomeLabel::Tone::primary, this);
    title->setObjectName(QStringLiteral("downloadsTitle"));
    titleRow->addWidget(title, 0, Qt::AlignBaseline);
    titleRow->addStretch();
    m_viewAll = new HomeLinkButton(QStringLiteral("View all"), this);
    m_viewAll->setObjectName(QStringLiteral("downloadsViewAll"));
    connect(m_viewAll, &QPushButton::clicked, this, [this] { m_commands.selectTool(SidebarTool::downloadedFrom); });
    titleRow->addWidget(m_viewAll, 0, Qt::AlignBaseline);
    stack->addLayout(titleRow);

    // Header, rows and dividers share this one container, so they get the same width and can be
    // hidden together when there are no downloads.
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("downloadsBody"));
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    m_header = makeHeader();
    m_bodyLayout->addWidget(m_header);
    stack->addWidget(m_body);

    m_emptyLabel = new HomeLabel(QString(), TextStyles::font(TextStyle::callout), HomeLabel::Tone::secondary, this);
    m_emptyLabel->setObjectName(QStringLiteral("downloadsEmpty"));
    m_emptyLabel->setWordWrap(true);
    m_emptyLabel->setContentsMargins(0, 8, 0, 8);
    stack->addWidget(m_emptyLabel);

    // The states report what changed as flags; testing them keeps, say, a selection change from
    // throwing away and remaking the rows.
    connect(&m_dashboard, &DashboardState::changed, this, [this](DashboardState::Changes what) {
        if (what & DashboardState::Change::recentDownloads)
            rebuild();
    });
    connect(&m_selection, &SelectionState::changed, this, [this](SelectionState::Changes what) {
        if (what & SelectionState::Change::files)
            updateSelection();
    });
    connect(&m_trash, &TrashState::changed, this, [this](TrashState::Changes what) {
        if (what & TrashState::Change::trashing)
            updateTrashing();
    });
    connect(&m_indexing, &IndexingState::changed, this, &HomeDownloadsTable::updateEmpty);
    // The signals tell of later changes, so the first contents have to be fetched here, once the
    // header, the body and the empty label exist.
    rebuild();
}

QWidget *HomeDownloadsTable::makeHeader()
{
    auto *header = new HeaderWell(m_body);
    header->setObjectName(QStringLiteral("downloadsHeader"));
    auto *row = new QHBoxLayout(header);
    // Insets, gaps and column widths are the row's own constants; a number changed here alone
    // would shift the titles away from their cells.
    row->setContentsMargins(HomeDownloadRow::kInsetH, 8, HomeDownloadRow::kInsetH, 8);
    row->setSpacing(HomeDownloadRow::kColumnGap);
    const QFont font = TextStyles::font(TextStyle::caption, QFont::Medium);
    // A width of 0 leaves the label free to size itself, as for the stretching Name and for
    // Downloaded, whose enclosing widget has the fixed width.
    const auto column = [&](const QString &text, int width) {
        auto *label = new HomeLabel(text, font, HomeLabel::Tone::secondary, header);
        if (width > 0)
            label->setFixedWidth(width);
        return label;
    };
    HomeLabel *name = column(QStringLiteral("Name"), 0);
    // The rows have an icon and a gap before the name and the header has neither, so its minimum
    // includes them: 22 + 8 + 100 = 130 pixels.
    name->setMinimumWidth(HomeDownloadRow::kIconSide + HomeDownloadRow::kIconGap + HomeDownloadRow::kNameMinimumWidth);
    row->addWidget(name, 1);
    m_headerSource = column(QStringLiteral("Source"), HomeDownloadRow::kSourceWidth);
    row->addWidget(m_headerSource);
    row->addWidget(column(QStringLiteral("Size"), HomeDownloadRow::kSizeWidth));

    auto *downloaded = new QWidget(header);
    downloaded->setFixedWidth(HomeDownloadRow::kDateWidth);
    auto *downloadedRow = new QHBoxLayout(downloaded);
    downloadedRow->setContentsMargins(0, 0, 0, 0);
    downloadedRow->setSpacing(3);
    downloadedRow->addWidget(column(QStringLiteral("Downloaded"), 0));
    auto *chevron = new QLabel(downloaded);
    HomePictures::showSymbol(chevron, QStringLiteral("chevron.down"), 9,
                             HomeLabel::color(HomeLabel::Tone::secondary, palette()));
    downloadedRow->addWidget(chevron);
    downloadedRow->addStretch();
    row->addWidget(downloaded);
    // The actions column: a widget, not a spacer, so the column gap before it counts as in the rows.
    auto *actionsPlace = new QWidget(header);
    actionsPlace->setFixedWidth(HomeDownloadRow::kActionsWidth);
    row->addWidget(actionsPlace);
    header->setAttribute(Qt::WA_TransparentForMouseEvents);
    return header;
}

int HomeDownloadsTable::dividerCount() const
{
    return int(m_dividers.size());
}

void HomeDownloadsTable::rebuild()
{
    // Old rows and dividers go before new ones are added, since the new ones are appended to the
    // same layout and the same lists.
    HomeRetire::all(m_rows);
    HomeRetire::all(m_dividers);

    // At most kShownRows files; a shorter list is shown whole and an empty one gives no rows.
    const auto shown = m_dashboard.recentDownloads().mid(0, kShownRows);
    for (qsizetype index = 0; index < shown.size(); ++index) {
        auto *row = new HomeDownloadRow(shown[index], m_body);
        // The row is asked for its file when the signal arrives. Capturing its pointer is fine
        // because the row is also the sender, and the connection ends with it.
        connect(row, &HomeDownloadRow::actionsRequested, this,
                [this, row](const QPoint &globalPos) { Q_EMIT fileMenuRequested(row->file(), globalPos); });
        // A new row starts with its Source cell showing, so the table's current choice has to be
        // passed on, or a rebuild in a narrow table would bring the column back.
        row->setSourceShown(m_showsSource);
        m_gestures->attach(row, [row] { return row->file(); });
        m_bodyLayout->addWidget(row);
        m_rows.append(row);
        // Dividers go between rows and not after the last: four rows get three, a single row gets
        // none.
        if (index < shown.size() - 1) {
            auto *divider = new HomeDivider(m_body);
            m_bodyLayout->addWidget(divider);
            m_dividers.append(divider);
        }
    }
    const bool empty = shown.isEmpty();
    HomeVisibility::set(m_viewAll, !empty);
    HomeVisibility::set(m_body, !empty);
    HomeVisibility::set(m_emptyLabel, empty);
    // New rows know nothing of the selection or of files on their way to the trash, so both are
    // applied again after each rebuild.
    updateEmpty();
    updateSelection();
    updateTrashing();
}

void HomeDownloadsTable::setSourceShown(bool shown)
{
    if (shown == m_showsSource)
        return;
    // Stored before the rows are told, because rows made by a later rebuild read it. Header and
    // rows must switch together to stay aligned.
    m_showsSource = shown;
    m_headerSource->setVisible(shown);
    for (HomeDownloadRow *row : m_rows)
        row->setSourceShown(shown);
}

void HomeDownloadsTable::updateTrashing()
{
    for (HomeDownloadRow *row : m_rows) {
        // Only a row that is or was trashing has anything to change.
        const bool trashing = m_trash.isTrashing(row->file()->id());
        if (trashing || row->graphicsEffect())
            TrashDropEffect::apply(row, trashing);
    }
}

void HomeDownloadsTable::updateSelection()
{
    // Every row is visited, including those just deselected; a row whose state stays the same
    // skips its repaint.
    for (HomeDownloadRow *row : m_rows)
        row->setSelected(m_selection.isSelected(row->file()->id()));
}

void HomeDownloadsTable::updateEmpty()
{
    // Sets the wording alone, even while the label is hidden; rebuild() decides whether it shows.
    // An empty list during indexing may still fill up, hence the different text.
    m_emptyLabel->setText(m_indexing.isIndexing()
                              ? QStringLiteral("Looking for downloads…")
                              : QStringLiteral("Downloads with where-from metadata will show up here."));
}

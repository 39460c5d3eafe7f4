/*
 * Chooses which page the details pane shows and fills the single-file sheet from the selected
 * record. The constructor builds the pages, connects the selection and the results to refresh(),
 * and runs it once. For one file, refresh() has showFile() rewrite the sheet's fields, while
 * loadThumbnail() runs only for a new file or after the thumbnails were emptied, and delivers its
 * picture later. m_shownID decides what counts as a new file, and m_thumbnailRequest tells the
 * latest load from older ones. The action buttons pass no file to LibraryCommands, which works
 * from the selection.
 */
#include "views/library/InspectorView.h"

#include "app/LibraryCommands.h"
#include "app/LibraryQueries.h"
#include "app/ResultsState.h"
#include "app/SelectionState.h"
#include "domain/ByteCountFormat.h"
#include "domain/DateText.h"
#include "platform/desktop/FileIcons.h"
#include "views/common/ContentUnavailableView.h"
#include "views/common/DisclosureSection.h"
#include "views/common/LineLimitedLabel.h"
#include "views/design/ShortcutText.h"
#include "views/design/Spacing.h"
#include "views/design/Surface.h"
#include "views/design/TextStyle.h"
#include "views/library/InspectorIconButton.h"
#include "views/library/InspectorPreview.h"
#include "views/library/MultiSelectionSummary.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace {

constexpr int kFactLabelWidth = 64;

// Positions in m_factRows and m_factValues. This order, factLabels() and the values list in
// showFile() are matched by position alone, so a new fact must take the same place in all three.
enum Fact { kind, size, created, modified, source, status };

QLabel *selectableLabel(const QFont &font, bool secondary, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(font);
    label->setWordWrap(true);
    // Without this, Qt would guess the format, and a path or recognised text that looks like
    // markup would be rendered instead of shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setCursor(Qt::IBeamCursor);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

// The selection, commands and queries are kept as references, so they must outlive the view; the
// results are used here only to connect and to build the summary.
InspectorView::InspectorView(const SelectionState &selection, const ResultsState &results, LibraryCommands &commands,
                             const LibraryQueries &queries, QWidget *parent)
    : QWidget(parent), m_selection(selection), m_commands(commands), m_queries(queries)
{
    setObjectName(QStringLiteral("inspector"));
    setAccessibleName(QStringLiteral("Details"));
    setAttribute(Qt::WA_Hover);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);

    m_empty = new ContentUnavailableView(QStringLiteral("No Selection"), QStringLiteral("sidebar.trailing"),
                                         QStringLiteral("Select a file to see details."), m_pages);
    m_empty->setObjectName(QStringLiteral("inspectorEmpty"));
    m_pages->addWidget(m_empty);

    m_summary = new MultiSelectionSummary(selection, results, commands, queries, m_pages);
    m_pages->addWidget(m_summary);

    m_sheet = new QScrollArea(m_pages);
    m_sheet->setObjectName(QStringLiteral("inspectorSheet"));
    m_sheet->setFrameShape(QFrame::NoFrame);
    m_sheet->setWidgetResizable(true);
    m_sheet->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sheet->viewport()->setAutoFillBackground(false);
    // The scroll area takes ownership of the sheet. setWidget() also turns on the sheet's
    // automatic background fill, so the fill has to be switched off after this call, even though
    // buildSheet() already did so.
    m_sheet->setWidget(buildSheet());
    // The pane paints its own background under the scrolled sheet.
    m_sheet->widget()->setAutoFillBackground(false);
    m_pages->addWidget(m_sheet);

    // A change of ocrBusy alone leaves nothing after the mask, so only the button is updated and
    // the sheet is not rebuilt. If another flag comes with it, refresh() runs, and showFile() sets
    // the busy state for a shown file.
    connect(&m_selection, &SelectionState::changed, this, [this](SelectionState::Changes what) {
        if (what & ~SelectionState::Changes(SelectionState::Change::ocrBusy))
            refresh();
        else
            m_copyText->setBusy(m_selection.ocrBusy());
    });
    connect(&results, &ResultsState::changed, this, [this](ResultsState::Changes what) {
        if (what & ResultsState::Change::files)
            refresh();
        // The thumbnails were emptied: the file shown asks for its picture again.
        if (what & ResultsState::Change::thumbnails) {
            // Reloads only when the selected file is also the one last put on the sheet. If files
            // changed in the same signal, refresh() has already run, so m_shownID is current by
            // now.
            if (const std::shared_ptr<FileRecord> record = m_queries.selectedFile();
                record && m_shownID == record->id())
                loadThumbnail(record);
        }
    });
    refresh();
}

InspectorView::~InspectorView()
{
    // Once destruction has begun, the leave and hide overrides no longer run for this object, so
    // the pointer state is cleared here. The commands object must therefore still exist.
    m_commands.setPointerInDetails(false);
}

QWidget *InspectorView::currentPage() const
{
    return m_pages->currentWidget();
}

QStringList InspectorView::factLabels()
{
    return {QStringLiteral("Kind"),     QStringLiteral("Size"),   QStringLiteral("Created"),
            QStringLiteral("Modified"), QStringLiteral("Source"), QStringLiteral("Status")};
}

QString InspectorView::statusText(AvailabilityState availability)
{
    switch (availability) {
    case AvailabilityState::available:
        return {};
    case AvailabilityState::unavailable:
        return QStringLiteral("Unavailable");
    case AvailabilityState::missing:
        return QStringLiteral("Missing");
    case AvailabilityState::cloudOnly:
        return {}; // no file here is a cloud drive's placeholder
    }
    // Reached only for a value outside the enumerators. Leaving out a default case lets the
    // compiler warn when a new state is not handled.
    return {};
}

QWidget *InspectorView::buildSheet()
{
    // Has no parent yet; the caller hands it to the scroll area, which then owns it and all the
    // widgets created under it.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("inspectorSheetContent"));
    content->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(Spacing::l, Spacing::l, Spacing::l, Spacing::l);
    stack->setSpacing(Spacing::l);

    m_preview = new InspectorPreview(content);
    stack->addWidget(m_preview);

    m_name = new LineLimitedLabel(QString(), 3, content);
    m_name->setObjectName(QStringLiteral("inspectorName"));
    m_name->setFont(TextStyles::font(TextStyle::headline));
    m_name->setTextFormat(Qt::PlainText);
    m_name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stack->addWidget(m_name);

    auto *facts = new QWidget(content);
    facts->setObjectName(QStringLiteral("inspectorFacts"));
    auto *factStack = new QVBoxLayout(facts);
    factStack->setContentsMargins(0, 0, 0, 0);
    factStack->setSpacing(Spacing::s);
    for (const QString &label : factLabels())
        factStack->addWidget(addFact(label, facts));
    stack->addWidget(facts);

    m_recognisedText = selectableLabel(TextStyles::font(TextStyle::caption), true, content);
    m_recognisedText->setObjectName(QStringLiteral("recognizedText"));
    m_recognised = new DisclosureSection(QStringLiteral("Recognized text"), m_recognisedText, content);
    m_recognised->setObjectName(QStringLiteral("recognizedTextSection"));
    stack->addWidget(m_recognised);

    m_path = selectableLabel(TextStyles::font(TextStyle::caption), true, content);
    m_path->setObjectName(QStringLiteral("inspectorPath"));
    m_path->setWordWrap(true);
    m_location = new DisclosureSection(QStringLiteral("Location"), m_path, content);
    m_location->setObjectName(QStringLiteral("locationSection"));
    // Remembers the user's choice across files: showFile() applies it again for each record. The
    // recognised text section has no such link, because refresh() closes it for a new file.
    connect(m_location, &DisclosureSection::toggled, this, [this](bool expanded) { m_pathExpanded = expanded; });
    stack->addWidget(m_location);

    auto *actions = new QVBoxLayout;
    actions->setSpacing(Spacing::s);
    m_open = new QPushButton(QStringLiteral("Open"), content);
    m_open->setObjectName(QStringLiteral("inspectorOpen"));
    m_open->setDefault(true);
    m_open->setMinimumHeight(32);
    m_open->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_open, &QPushButton::clicked, this, [this] { m_commands.openSelected(); });
    actions->addWidget(m_open);

    auto *icons = new QHBoxLayout;
    icons->setSpacing(Spacing::s);
    // Each button gets stretch 1, so the row's width is shared equally. The lambda captures locals
    // by reference and must not be kept beyond this method.
    const auto iconButton = [&](const QString &symbol, const QString &label, const QString &name) {
        auto *button = new InspectorIconButton(symbol, label, content);
        button->setObjectName(name);
        icons->addWidget(button, 1);
        return button;
    };
    // The shortcut is only spelled out in the label here; this code does not register the key.
    connect(iconButton(QStringLiteral("eye"),
                       QStringLiteral("Preview (%1)").arg(shortcutText(QKeySequence(Qt::Key_Space))),
                       QStringLiteral("inspectorPreview")),
            &QPushButton::clicked, this, [this] { m_commands.previewSelected(); });
    connect(
        iconButton(QStringLiteral("folder"), QStringLiteral("Show in Folder"), QStringLiteral("inspectorShowInFolder")),
        &QPushButton::clicked, this, [this] { m_commands.revealSelected(); });
    connect(iconButton(QStringLiteral("link"),
                       QStringLiteral("Copy Path (%1)").arg(shortcutText(Qt::CTRL | Qt::ALT | Qt::Key_C)),
                       QStringLiteral("inspectorCopyPath")),
            &QPushButton::clicked, this, [this] { m_commands.copySelectedPath(); });
    m_copyText =
        iconButton(QStringLiteral("text.viewfinder"), QStringLiteral("Copy Text"), QStringLiteral("inspectorCopyText"));
    connect(m_copyText, &QPushButton::clicked, this, &InspectorView::copyText);
    connect(iconButton(QStringLiteral("trash"),
                       QStringLiteral("Move to Trash (%1)").arg(shortcutText(Qt::CTRL | Qt::Key_Backspace)),
                       QStringLiteral("inspectorMoveToTrash")),
            &QPushButton::clicked, this, [this] { m_commands.requestTrashSelected(); });
    actions->addLayout(icons);
    stack->addLayout(actions);
    stack->addStretch();
    return content;
}

QWidget *InspectorView::addFact(const QString &label, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("fact") + label);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *name = new QLabel(label, row);
    name->setObjectName(QStringLiteral("factLabel"));
    name->setFont(TextStyles::font(TextStyle::caption));
    name->setForegroundRole(QPalette::PlaceholderText);
    name->setFixedWidth(kFactLabelWidth);
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QLabel *value = selectableLabel(TextStyles::font(TextStyle::callout), false, row);
    value->setObjectName(QStringLiteral("factValue"));
    value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The two texts share their first baseline.
    name->setContentsMargins(0, qMax(0, value->fontMetrics().ascent() - name->fontMetrics().ascent()), 0, 0);
    // Both labels are pinned to the top so that the margin set above decides the alignment. With
    // ascents of 13 for the value and 10 for the name, the name moves down 3 pixels; a larger name
    // font would give 0, not a negative margin.
    layout->addWidget(name, 0, Qt::AlignTop);
    layout->addWidget(value, 1, Qt::AlignTop);

    // Rows and values are appended together, once per label, which keeps both lists the same
    // length and in the order of Fact.
    m_factRows.append(row);
    m_factValues.append(value);
    return row;
}

void InspectorView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Surface::card(palette()));
}

void InspectorView::enterEvent(QEnterEvent *event)
{
    m_commands.setPointerInDetails(true);
    QWidget::enterEvent(event);
}

void InspectorView::leaveEvent(QEvent *event)
{
    m_commands.setPointerInDetails(false);
    QWidget::leaveEvent(event);
}

// A pane hidden under a resting pointer should not go on counting as hovered, so hiding clears the
// state as leaving does.
void InspectorView::hideEvent(QHideEvent *event)
{
    m_commands.setPointerInDetails(false);
    QWidget::hideEvent(event);
}

void InspectorView::refresh()
{
    // Counts ids, not resolved records. The page is switched before the summary refreshes, because
    // the summary reads nothing while it is hidden.
    if (m_selection.selectedFileIDs().size() >= 2) {
        m_pages->setCurrentWidget(m_summary);
        m_summary->refresh();
        return;
    }
    const std::shared_ptr<FileRecord> record = m_queries.selectedFile();
    if (!record) {
        m_pages->setCurrentWidget(m_empty);
        return;
    }
    m_pages->setCurrentWidget(m_sheet);
    // With no file shown yet, the empty optional differs from any id, so the first file counts as
    // new. m_shownID is not cleared on the empty or summary page: coming back to the same file
    // keeps its scroll position and picture, while the fields are still rewritten below.
    const bool newFile = m_shownID != record->id();
    if (newFile) {
        m_shownID = record->id();
        // Recognised text starts closed for each file; the location keeps its state.
        m_recognised->setExpanded(false);
        m_sheet->ensureVisible(0, 0);
        loadThumbnail(record);
    }
    showFile(*record);
}

// Runs on every refresh, also for the file already shown, so edits to the record reach the sheet.
// It leaves the thumbnail alone.
void InspectorView::showFile(const FileRecord &record)
{
    const bool visual = record.category() == FileCategory::images || record.category() == FileCategory::videos;
    m_preview->setVisual(visual);
    m_preview->setIcon(FileIcons::icon(record.contentType()));

    m_name->setFullText(record.displayName());
    m_name->setAccessibleName(record.displayName());

    const QString source = record.downloadSource().value_or(QString());
    const QString status = statusText(record.availability());
    const QStringList values{record.kindLabel(),
                             ByteCountFormat::string(record.byteSize()),
                             DateText::mediumDateShortTime(record.createdAt()),
                             DateText::mediumDateShortTime(record.modifiedAt()),
                             source,
                             status};
    // The accessible name joins label and value, as in "Kind: " followed by the kind, because the
    // visible label is a separate widget.
    for (qsizetype i = 0; i < values.size(); ++i) {
        m_factValues[i]->setText(values[i]);
        m_factValues[i]->setAccessibleName(factLabels()[i] + QStringLiteral(": ") + values[i]);
    }
    // Only these two facts can vanish: a file without a download source hides Source, and an
    // available one hides Status, since statusText() returns an empty string for it.
    m_factRows[Fact::source]->setVisible(!source.isEmpty());
    m_factRows[Fact::status]->setVisible(!status.isEmpty());

    // The text of the running recognition, else what the record keeps.
    const std::optional<QString> &fresh = m_selection.ocrPreviewText();
    // Fresh text wins even when it is empty: the stored text is then ignored and the section is
    // hidden.
    const QString text = fresh ? *fresh : record.ocrText().value_or(QString());
    m_recognisedText->setText(text);
    m_recognised->setVisible(!text.isEmpty());

    m_path->setText(record.normalizedPath());
    m_location->setExpanded(m_pathExpanded);

    m_copyText->setVisible(record.category() == FileCategory::images);
    m_copyText->setBusy(m_selection.ocrBusy());
}

void InspectorView::loadThumbnail(std::shared_ptr<FileRecord> record)
{
    // The picture of the file shown before stays until this one's arrives; a result for a file
    // that is no longer shown is dropped.
    const quint64 request = ++m_thumbnailRequest;
    // The lambda captures nothing because captures would die with the temporary lambda, whereas
    // parameters are copied into the coroutine's frame and last across the wait. The shared
    // pointer keeps the record alive meanwhile. The task starts running at once, so the view still
    // exists when its commands are read, and it carries on although the returned task is
    // discarded.
    [](QPointer<InspectorView> self, std::shared_ptr<FileRecord> file, quint64 number) -> QCoro::Task<> {
        const std::optional<QImage> image =
            co_await self->m_commands.thumbnail(file, QSizeF(kThumbnailSide, kThumbnailSide));
        // The view may have been destroyed during the wait, so the pointer is tested before the
        // number. If file A made request 1 and file B request 2, a late result for A finds 2 and
        // is ignored. An empty result for the latest request still goes through and brings up the
        // icon.
        if (self && self->m_thumbnailRequest == number)
            self->m_preview->setImage(image);
    }(QPointer<InspectorView>(this), std::move(record), request);
}

void InspectorView::copyText()
{
    // The recognition runs in the library; the button does not wait for it.
    m_commands.copyTextFromSelectedImage();
}

/*
 * Lists the ways to filter the clipboard history as rows and keeps one filter in force. A change
 * of the history's clips or tags, of the icons or of the palette discards the rows and makes them
 * again from the history; the filter is kept outside the rows and so outlasts them. A click goes
 * through choose(), which moves the highlight and then emits filterChanged(), while setFilter()
 * moves the highlight alone. Below the rows a two-page stack swaps the new-tag button for a text
 * field, and a finished name goes to the history first and then becomes the filter.
 */
#include "clipboard/views/ClipboardSidebar.h"

#include "clipboard/engine/ClipText.h"
#include "clipboard/engine/ClipboardHistory.h"
#include "clipboard/views/ClipSidebarRow.h"
#include "clipboard/views/ClipTextField.h"
#include "clipboard/views/ClipboardStyle.h"
#include "views/design/ShelfColors.h"
#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"

#include <QActionGroup>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace {

// The order here is the order of the rows, and a kind missing from the list gets no row even when
// clips have it. The same goes for the detection kinds below.
constexpr std::array kinds{ClipKind::text, ClipKind::link, ClipKind::image, ClipKind::file};
constexpr std::array detectionKinds{ClipDetectionKind::email, ClipDetectionKind::phone, ClipDetectionKind::color,
                                    ClipDetectionKind::oneTimeCode, ClipDetectionKind::code};
// Serves both the colour menu, which offers all eight in this order, and newTagColor(), which
// takes the first free one after graphite.
constexpr std::array shelfColors{ShelfColor::graphite, ShelfColor::blue,   ShelfColor::purple, ShelfColor::pink,
                                 ShelfColor::red,      ShelfColor::orange, ShelfColor::yellow, ShelfColor::green};

// A clip with three e-mail addresses still counts once under e-mails, but one with an address and
// a phone number counts in both rows.
bool hasDetection(const Clip &clip, ClipDetectionKind kind)
{
    return std::any_of(clip.detections.cbegin(), clip.detections.cend(),
                       [kind](const ClipDetection &detection) { return detection.kind == kind; });
}

QIcon swatchIcon(ShelfColor color, const QWidget &widget)
{
    // The swatch is drawn for the widget's pixel ratio and the pixmap is then marked with it, so
    // that at ratio 2 an image 32 pixels wide takes up 16 units in the menu.
    const qreal ratio = widget.devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(ShelfColors::swatch(color, Surface::isDark(widget.palette()), ratio));
    pixmap.setDevicePixelRatio(ratio);
    return QIcon(pixmap);
}

} // namespace

// The rows' layout is built on m_rowsBox, so that member must stay declared before m_rows. The
// widgets made here without a parent get one when they are added to the layouts and the stack
// further down.
ClipboardSidebar::ClipboardSidebar(ClipboardHistory &history, QWidget *parent)
    : QWidget(parent), m_history(history), m_rowsBox(new QWidget), m_rows(new QVBoxLayout(m_rowsBox)),
      m_newTag(new QStackedWidget), m_newTagButton(new QToolButton), m_newTagField(new ClipTextField),
      m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("clipboardSidebar"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll->setObjectName(QStringLiteral("sidebarScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(8, 8, 8, 8);
    stack->setSpacing(1);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(1);
    stack->addWidget(m_rowsBox);

    // The member has the type QAbstractButton, which lacks the tool button's style and auto-raise
    // settings; the cast holds because the initialiser list makes a QToolButton.
    auto *button = static_cast<QToolButton *>(m_newTagButton);
    button->setObjectName(QStringLiteral("newTagButton"));
    button->setText(QStringLiteral("New Tag"));
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFont(TextStyles::font(TextStyle::callout));
    button->setForegroundRole(QPalette::PlaceholderText);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QToolButton::clicked, this, &ClipboardSidebar::startNewTag);
    m_newTagField->setObjectName(QStringLiteral("newTagField"));
    m_newTagField->setPlaceholderText(QStringLiteral("Tag name"));
    m_newTagField->setFont(TextStyles::font(TextStyle::callout));
    connect(m_newTagField, &QLineEdit::returnPressed, this, &ClipboardSidebar::createTag);
    connect(m_newTagField, &ClipTextField::escaped, this, &ClipboardSidebar::cancelNewTag);
    auto *buttonBox = new QWidget;
    auto *buttonRow = new QHBoxLayout(buttonBox);
    buttonRow->setContentsMargins(4, 1, 0, 1);
    buttonRow->addWidget(button);
    buttonRow->addStretch();
    auto *fieldBox = new QWidget;
    auto *fieldRow = new QHBoxLayout(fieldBox);
    fieldRow->setContentsMargins(4, 2, 4, 0);
    fieldRow->addWidget(m_newTagField);
    // The order of these two calls fixes the page numbers showNewTagRow() uses: 0 for the button,
    // 1 for the field.
    m_newTag->addWidget(buttonBox);
    m_newTag->addWidget(fieldBox);
    m_newTag->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    stack->addWidget(m_newTag);
    stack->addStretch(1);
    // The scroll area takes ownership of the content here and turns its background filling on, so
    // the reset below has to come after this call.
    m_scroll->setWidget(content);
    // The scroll area fills what it holds; the column's own tint shows through instead.
    content->setAutoFillBackground(false);

    connect(&history, &ClipboardHistory::clipsChanged, this, &ClipboardSidebar::rebuild);
    connect(&history, &ClipboardHistory::tagsChanged, this, &ClipboardSidebar::rebuild);
    rebuild();
    showNewTagRow();
}

void ClipboardSidebar::scrollToTop()
{
    m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->minimum());
}

// With tags in blue and pink the answer is purple, the first free colour in the list. Graphite is
// passed over, so a new tag gets it only when the user picks it from the menu later, and once the
// other seven are taken new tags share blue.
ShelfColor ClipboardSidebar::newTagColor(const QList<ClipTag> &tags)
{
    for (const ShelfColor color : shelfColors) {
        if (color == ShelfColor::graphite)
            continue;
        const bool taken =
            std::any_of(tags.cbegin(), tags.cend(), [color](const ClipTag &tag) { return tag.color == color; });
        if (!taken)
            return color;
    }
    return ShelfColor::blue;
}

// Icons are looked up while the rows are made, so a change of source needs new rows.
void ClipboardSidebar::setAppIcons(ClipAppIcons *icons)
{
    m_icons = icons;
    rebuild();
}

void ClipboardSidebar::setFilter(const ClipFilter &filter)
{
    m_filter = filter;
    updateHighlight();
}

// Headers and rows share one layout; the cast picks out the rows, as headers() picks out the
// labels. Rows discarded by rebuild() have already left the layout and don't turn up here.
QList<ClipSidebarRow *> ClipboardSidebar::rows() const
{
    QList<ClipSidebarRow *> list;
    for (int i = 0; i < m_rows->count(); ++i) {
        if (auto *row = qobject_cast<ClipSidebarRow *>(m_rows->itemAt(i)->widget()))
            list.append(row);
    }
    return list;
}

ClipSidebarRow *ClipboardSidebar::row(const ClipFilter &filter) const
{
    for (ClipSidebarRow *each : rows()) {
        if (each->filter() == filter)
            return each;
    }
    return nullptr;
}

QStringList ClipboardSidebar::headers() const
{
    QStringList list;
    for (int i = 0; i < m_rows->count(); ++i) {
        if (auto *label = qobject_cast<QLabel *>(m_rows->itemAt(i)->widget()))
            list.append(label->text());
    }
    return list;
}

// Clicking the row already in force does nothing. Otherwise the filter and the highlight are set
// before the signal goes out, so a receiver that asks for filter() or calls setFilter() finds the
// new state.
void ClipboardSidebar::choose(const ClipFilter &filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    updateHighlight();
    Q_EMIT filterChanged(m_filter);
}

void ClipboardSidebar::updateHighlight()
{
    for (ClipSidebarRow *each : rows())
        each->setHighlighted(each->filter() == m_filter);
}

void ClipboardSidebar::addHeader(const QString &title)
{
    auto *header = new QLabel(title, m_rowsBox);
    header->setObjectName(QStringLiteral("sidebarHeader"));
    header->setFont(TextStyles::font(TextStyle::caption, QFont::DemiBold));
    header->setForegroundRole(QPalette::PlaceholderText);
    header->setContentsMargins(8, 12, 8, 2);
    m_rows->addWidget(header);
}

// The highlight is set at creation, which is how it survives a rebuild. The click handler keeps
// its own copy of the filter, since the reference passed in may not outlive this call. The row is
// returned so that the caller can add its symbol, icon or dot.
ClipSidebarRow *ClipboardSidebar::addRow(const ClipFilter &filter, const QString &title, int count)
{
    auto *row = new ClipSidebarRow(filter, title, m_rowsBox);
    row->setCount(count);
    row->setHighlighted(filter == m_filter);
    connect(row, &QAbstractButton::clicked, this, [this, filter] { choose(filter); });
    m_rows->addWidget(row);
    return row;
}

// Makes all rows and headers anew and leaves m_filter alone. When the row of the filter in force
// no longer occurs, say after the last image is gone, the filter stays and no row is highlighted.
void ClipboardSidebar::rebuild()
{
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // The widget lives on until the event loop deletes it, which matters if a row's own
            // signal led here; hiding it keeps it from showing among the new rows until then.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands the layout item over to the caller, and deleting it doesn't delete its
        // widget.
        delete item;
    }
    const QList<Clip> &clips = m_history.clips();
    const auto countOf = [&clips](const std::function<bool(const Clip &)> &test) {
        return int(std::count_if(clips.cbegin(), clips.cend(), test));
    };

    addRow(ClipFilter::all(), QStringLiteral("All"), int(clips.size()))->setSymbol(QStringLiteral("tray.full"));
    addRow(ClipFilter::pinned(), QStringLiteral("Pinned"), countOf([](const Clip &clip) { return clip.isPinned; }))
        ->setSymbol(QStringLiteral("pin"));

    addHeader(QStringLiteral("Kinds"));
    for (const ClipKind kind : kinds) {
        const int count = countOf([kind](const Clip &clip) { return clip.kind == kind; });
        // Kinds and detections without clips are left out, whereas "All", "Pinned" and the tags
        // keep their rows at a count of 0.
        if (count > 0)
            addRow(ClipFilter::kind(kind), ClipboardStyle::name(kind), count)->setSymbol(ClipboardStyle::symbol(kind));
    }
    for (const ClipDetectionKind kind : detectionKinds) {
        const int count = countOf([kind](const Clip &clip) { return hasDetection(clip, kind); });
        if (count > 0)
            addRow(ClipFilter::detection(kind), ClipboardStyle::name(kind), count)
                ->setSymbol(ClipboardStyle::symbol(kind));
    }

    const QList<ClipSource> sources = m_history.sources();
    // This header appears only when there are sources; "Kinds" and "Tags" stand even with nothing
    // below them.
    if (!sources.isEmpty()) {
        addHeader(QStringLiteral("Apps"));
        for (const ClipSource &source : sources)
            addRow(ClipFilter::source(source.id), source.name, source.count)
                ->setAppIcon(m_icons ? ClipboardStyle::appIcon(*m_icons, source.id) : std::nullopt);
    }

    addHeader(QStringLiteral("Tags"));
    const bool dark = Surface::isDark(palette());
    for (const ClipTag &tag : m_history.tags()) {
        const int count = countOf([&tag](const Clip &clip) { return clip.tagIDs.contains(tag.id); });
        ClipSidebarRow *row = addRow(ClipFilter::tag(tag.id), tag.name, count);
        row->setDot(ShelfColors::systemColor(tag.color, dark));
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        // The menu belongs to the sidebar and not to the row, because a rebuild may delete the row
        // while the menu is open; it deletes itself on closing. The tag is captured by value, so
        // the menu shows the tag as it was when the row was made.
        connect(row, &QWidget::customContextMenuRequested, this, [this, row, tag](const QPoint &at) {
            auto *menu = new QMenu(this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            fillTagMenu(*menu, tag);
            menu->popup(row->mapToGlobal(at));
        });
    }
}

void ClipboardSidebar::fillTagMenu(QMenu &menu, const ClipTag &tag)
{
    QMenu *colors = menu.addMenu(QStringLiteral("Color"));
    colors->setObjectName(QStringLiteral("colorMenu"));
    auto *group = new QActionGroup(colors);
    group->setExclusive(true);
    for (const ShelfColor color : shelfColors) {
        QAction *choice = colors->addAction(swatchIcon(color, menu), title(color));
        choice->setCheckable(true);
        choice->setChecked(color == tag.color);
        group->addAction(choice);
        // Id and colour are copied into the handler, because it runs after this method has
        // returned and the reference to the tag may be gone. The same holds for the delete action.
        connect(choice, &QAction::triggered, this, [this, id = tag.id, color] { m_history.recolorTag(id, color); });
    }
    QAction *remove = menu.addAction(QStringLiteral("Delete Tag"));
    remove->setObjectName(QStringLiteral("deleteTagAction"));
    connect(remove, &QAction::triggered, this, [this, id = tag.id] { deleteTag(id); });
}

void ClipboardSidebar::deleteTag(const QUuid &id)
{
    // The filter is left while the tag still exists, so receivers of the signal never have to
    // handle a filter whose tag has just been removed, and a rebuild set off by the deletion
    // highlights "All".
    if (m_filter == ClipFilter::tag(id)) {
        m_filter = ClipFilter::all();
        updateHighlight();
        Q_EMIT filterChanged(m_filter);
    }
    m_history.deleteTag(id);
}

void ClipboardSidebar::startNewTag()
{
    m_newTagField->clear();
    m_addingTag = true;
    // The field's page comes to the front before the field is given the focus, so that the focus
    // goes to a visible widget.
    showNewTagRow();
    m_newTagField->setFocus(Qt::OtherFocusReason);
}

void ClipboardSidebar::createTag()
{
    const QString name = ClipText::trimmed(m_newTagField->text());
    // The field closes before the name is checked, so Return on an empty name simply ends the
    // entry without making a tag.
    m_addingTag = false;
    showNewTagRow();
    if (name.isEmpty())
        return;
    // The colour is chosen from the tags as they are before the new one joins them. The filter has
    // to wait for this call, since it needs the id of the tag made.
    const ClipTag tag = m_history.createTag(name, newTagColor(m_history.tags()));
    choose(ClipFilter::tag(tag.id));
}

void ClipboardSidebar::cancelNewTag()
{
    m_addingTag = false;
    showNewTagRow();
}

// Besides choosing the page, this colours the button's icon and label from the current palette,
// which is why a palette change calls it too. Only the button's own palette is set, so the sidebar
// gets no further palette event from it.
void ClipboardSidebar::showNewTagRow()
{
    m_newTag->setCurrentIndex(m_addingTag ? 1 : 0);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    m_newTagButton->setIcon(QIcon(Symbol::pixmap(QStringLiteral("plus"), 12, secondary)));
    QPalette muted = m_newTagButton->palette();
    muted.setColor(QPalette::ButtonText, secondary);
    m_newTagButton->setPalette(muted);
}

void ClipboardSidebar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Tag dots and the muted button follow the appearance.
    if (event->type() == QEvent::PaletteChange) {
        rebuild();
        showNewTagRow();
    }
}

void ClipboardSidebar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The tint comes from the text colour, so it darkens the column slightly under dark text and
    // lightens it under light text.
    painter.fillRect(rect(), Surface::withOpacity(palette().color(QPalette::WindowText), 0.025));
}

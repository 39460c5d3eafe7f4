/*
 * Shows the current selection of the clipboard history: nothing, one clip with its content,
 * details and actions, or several clips with group actions. setClips keeps the ids alone, and
 * refresh looks them up in the history, so a change of clips or tags takes the same path as a new
 * selection. The number of clips found picks the page; showSingle rebuilds content and details,
 * showMultiple updates the standing widgets. Pictures may arrive later from the image cache, long
 * texts grow as they are scrolled, and a one-second ticker keeps an expiry text current.
 */
#include "clipboard/views/ClipboardPreview.h"

#include "clipboard/engine/ClipboardHistory.h"
#include "clipboard/views/ClipColor.h"
#include "clipboard/views/ClipDrag.h"
#include "clipboard/views/ClipImageCache.h"
#include "clipboard/views/ClipTagPicker.h"
#include "clipboard/views/ClipTextWell.h"
#include "clipboard/views/ClipTitleField.h"
#include "clipboard/views/ClipboardStyle.h"
#include "domain/DateText.h"
#include "domain/RelativeDateText.h"
#include "platform/core/Assert.h"
#include "platform/core/ClockTimer.h"
#include "platform/desktop/DesktopServices.h"
#include "platform/desktop/FileIcons.h"
#include "views/common/MiddleElidedLabel.h"
#include "views/design/Radius.h"
#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"

#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// Width and height, before the screen's pixel ratio, of the box a picture is requested in from the
// cache. The height also caps what PictureView draws; the width does not, as the drawn picture
// follows the pane.
constexpr int pictureWidth = 256;
constexpr int pictureHeight = 200;
constexpr int swatchHeight = 64;
constexpr int fileIconSide = 20;
constexpr int appIconSide = 14;
// The lines of an image's recognised text that show.
constexpr int recognisedLines = 8;
// Each file row costs several widgets, so a clip of 250 paths gets 200 rows and a closing "+ 50
// more".
constexpr int shownFileLimit = 200;

// The monospaced variant takes the system's fixed font but the callout style's size, so code and
// prose clips read at the same scale.
QFont calloutFont(bool monospaced)
{
    QFont font = TextStyles::font(TextStyle::callout);
    if (monospaced) {
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fixed.setStyleHint(QFont::Monospace, QFont::PreferDefault);
        fixed.setFixedPitch(true);
        // A QFont sized in pixels reports a point size of -1, which setPointSizeF rejects, so the
        // size is carried over in the unit the style used.
        if (font.pointSizeF() > 0)
            fixed.setPointSizeF(font.pointSizeF());
        else
            fixed.setPixelSize(font.pixelSize());
        return fixed;
    }
    return font;
}

// As wide as it is given, as high as its wrapped text at that width.
QSizePolicy wrappingPolicy()
{
    // Ignored drops the label's own width hint; otherwise a long unbroken text could ask for more
    // width than the pane has.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    return policy;
}

// A label for a value, not changed by its text's length.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // QLabel guesses the format by default, so a copied text that looks like HTML would be
    // rendered as markup instead of shown as it is.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A colour's swatch with its hex value centred over it.
class ColorSwatch : public QWidget
{
public:
    ColorSwatch(const QColor &color, const QString &hex, QWidget *parent)
        : QWidget(parent), m_color(color), m_hex(hex)
    {
        setObjectName(QStringLiteral("colorSwatch"));
        setFixedHeight(swatchHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QFont font = calloutFont(true);
        font.setWeight(QFont::DemiBold);
        setFont(font);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), Radius::medium, Radius::medium);
        painter.fillPath(shape, m_color);
        // A soft dark halo keeps the white text legible on light colours.
        painter.setPen(QColor(0, 0, 0, 40));
        // The text is drawn six times: four faint copies one pixel to each side, a darker one in
        // place, and the white one last, one pixel higher, so that the darker copy shows beneath
        // it as a shadow. The white copy must come last or the dark ones would cover it.
        for (const QPoint offset : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
            painter.drawText(rect().translated(offset), Qt::AlignCenter, m_hex);
        painter.setPen(QColor(0, 0, 0, 84));
        painter.drawText(rect(), Qt::AlignCenter, m_hex);
        painter.setPen(Qt::white);
        painter.drawText(rect().translated(0, -1), Qt::AlignCenter, m_hex);
    }

private:
    QColor m_color;
    QString m_hex;
};

// An image clip's picture, fitted into the pane's width and at most 200 high, with rounded
// corners.
class PictureView : public QWidget
{
public:
    explicit PictureView(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("clipPicture"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // Takes no room until a picture is set, since the cache may deliver it later or not at
        // all.
        setFixedHeight(0);
    }

    // The height is worked out from the new image before repainting; a null image folds the view
    // back to zero height.
    void setImage(const QImage &image)
    {
        m_image = image;
        updateHeight();
        update();
    }
    bool hasImage() const { return !m_image.isNull(); }

protected:
    // A new width changes the fitted height. Setting that height causes another resize, but the
    // height depends on the width alone, so the second pass finds nothing to change and the loop
    // ends.
    void resizeEvent(QResizeEvent *) override { updateHeight(); }

    void paintEvent(QPaintEvent *) override
    {
        if (m_image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF target = fitted();
        QPainterPath shape;
        shape.addRoundedRect(target, Radius::small, Radius::small);
        painter.setClipPath(shape);
        painter.drawImage(target, m_image);
    }

private:
    QSizeF logicalSize() const
    {
        // Image size in layout units: 512 by 400 pixels at a ratio of 2 count as 256 by 200. A
        // ratio of zero or less is read as 1 to keep the division valid.
        const qreal ratio = m_image.devicePixelRatio() > 0 ? m_image.devicePixelRatio() : 1.0;
        return QSizeF(m_image.size()) / ratio;
    }

    QRectF fitted() const
    {
        QSizeF size = logicalSize();
        const QSizeF box(width(), pictureHeight);
        // Shrinks but never enlarges. An 800 by 400 picture in a pane 256 wide becomes 256 by 128,
        // while a 40 by 40 one keeps its size at the left edge.
        if (size.width() > box.width() || size.height() > box.height())
            size.scale(box, Qt::KeepAspectRatio);
        return QRectF(QPointF(0, 0), size);
    }

    void updateHeight()
    {
        // Rounded up, so that a fitted height of 127.4 gets 128 rows and the picture's last line
        // is not cut off.
        const int wanted = m_image.isNull() ? 0 : int(std::ceil(fitted().height()));
        if (wanted != height())
            setFixedHeight(wanted);
    }

    QImage m_image;
};

constexpr int buttonSymbolSide = 14;
// Remembers the symbol's name on the button itself. The icon is a pixmap with its colour baked in,
// so changeEvent needs the name to draw it again.
const char *const symbolProperty = "clipSymbol";

// Marks a button whose own ButtonText was replaced by the highlight's text colour. When tintSymbol
// is handed the pane's palette, ButtonText there is still the plain colour, so the mark tells it
// to read HighlightedText.
const char *const prominentProperty = "clipProminent";

// Draws the button's symbol in its text colour, taken from `palette` (the button's own when
// none): a palette change reaches the pane before its buttons.
void tintSymbol(QPushButton *button, const QString &symbol, const QPalette *palette = nullptr)
{
    // Set even for an empty symbol, which then clears the icon; the smart action button starts out
    // that way.
    button->setProperty(symbolProperty, symbol);
    const QPalette &colors = palette ? *palette : button->palette();
    const QColor ink = colors.color(button->property(prominentProperty).toBool() ? QPalette::HighlightedText
                                                                                 : QPalette::ButtonText);
    button->setIcon(symbol.isEmpty() ? QIcon() : QIcon(Symbol::pixmap(symbol, buttonSymbolSide, ink)));
}

QPushButton *iconButton(const QString &title, const QString &symbol, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    tintSymbol(button, symbol);
    button->setObjectName(name);
    button->setToolTip(title);
    button->setMinimumHeight(20);
    button->setMinimumWidth(10);
    // The title's width is ignored so that the grid's two equally stretched columns stay equal,
    // whatever the titles say. The tooltip carries the full title if the button is too narrow for
    // it.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton *prominentButton(const QString &title, const QString &symbol, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(name);
    // A button's text needs "&&" to show one ampersand, because a single one marks a shortcut
    // letter. The tooltip gets the plain form, so "Merge && Copy" reads "Merge & Copy" there.
    button->setToolTip(QString(title).replace(QStringLiteral("&&"), QStringLiteral("&")));
    button->setMinimumHeight(30);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setCursor(Qt::PointingHandCursor);
    QPalette accent = button->palette();
    accent.setColor(QPalette::Button, accent.color(QPalette::Highlight));
    accent.setColor(QPalette::ButtonText, accent.color(QPalette::HighlightedText));
    button->setPalette(accent);
    // Must be set before tintSymbol, which reads it to choose the icon's colour.
    button->setProperty(prominentProperty, true);
    tintSymbol(button, symbol);
    QFont font = button->font();
    font.setWeight(QFont::DemiBold);
    button->setFont(font);
    return button;
}

QGridLayout *actionGrid()
{
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return grid;
}

// Deletes the layout's items but not the buttons in them; those belong to their parent widget and
// can be laid out again.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0))
        delete item;
}

// Stands in for the content of a widget that is replaced: hidden at once, deleted once the
// event that replaced it is over.
void retire(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->deleteLater();
}

} // namespace

// Builds all three pages once and wires them up; later changes fill and switch these pages. The
// closing refresh finds no ids yet and so shows the empty page.
ClipboardPreview::ClipboardPreview(ClipboardHistory &history, ClipImageCache &images, ClipboardViewServices services,
                                   std::function<void(const Clip &)> copy, std::function<void(const QString &)> flash,
                                   QWidget *parent)
    : QWidget(parent), m_history(history), m_images(images), m_services(std::move(services)), m_copy(std::move(copy)),
      m_flash(std::move(flash)), m_pages(new QStackedLayout(this)), m_emptyPage(new QWidget(this)),
      m_singlePage(new QWidget(this)), m_multiplePage(new QWidget(this))
{
    setObjectName(QStringLiteral("clipboardPreview"));
    setAutoFillBackground(false);

    // Nothing selected.
    auto *emptyLayout = new QVBoxLayout(m_emptyPage);
    auto *nothing = new QLabel(QStringLiteral("Nothing selected"), m_emptyPage);
    nothing->setObjectName(QStringLiteral("nothingSelected"));
    nothing->setForegroundRole(QPalette::PlaceholderText);
    nothing->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(nothing);

    // One clip: the scrolling details above the actions.
    auto *singleLayout = new QVBoxLayout(m_singlePage);
    singleLayout->setContentsMargins(0, 0, 0, 0);
    singleLayout->setSpacing(12);
    auto *scroll = new QScrollArea(m_singlePage);
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("previewScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the details follow the viewport's width. The wrapped labels and the picture work out
    // their height from that width, and with the horizontal scroll bar off, wider content would be
    // out of reach.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *details = new QWidget;
    m_singleStack = new QVBoxLayout(details);
    m_singleStack->setContentsMargins(12, 12, 12, 12);
    m_singleStack->setSpacing(12);
    // The title field and the tag picker start with no clip and are kept for the pane's whole
    // life; showSingle hands them the clip to show.
    m_titleField = new ClipTitleField(history, Clip(), details);
    m_singleTags = new ClipTagPicker(history, {}, {}, details);
    m_singleStack->addWidget(m_titleField);
    m_singleStack->addWidget(m_singleTags);
    // Holds the column at the top when the clip is short. Content and details are later inserted
    // ahead of the tag picker, so this stretch stays behind them.
    m_singleStack->addStretch(1);
    scroll->setWidget(details);
    // The scroll area fills what it holds; the column's own tint shows through instead.
    details->setAutoFillBackground(false);
    // The stretch gives all spare height to the scroll area, which keeps the actions at the bottom
    // edge.
    singleLayout->addWidget(scroll, 1);
    // A long text shows more as the reader nears the end of what it shows, and when the pane
    // grows.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &ClipboardPreview::showMoreText);
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ClipboardPreview::showMoreText);

    auto *actions = new QWidget(m_singlePage);
    auto *actionStack = new QVBoxLayout(actions);
    actionStack->setContentsMargins(12, 0, 12, 12);
    actionStack->setSpacing(8);
    m_copyButton = prominentButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), QStringLiteral("copyButton"),
                                   actions);
    actionStack->addWidget(m_copyButton);
    // Left empty here: layoutSingleActions places the buttons, because their cells depend on
    // whether the clip has a smart action.
    m_singleGrid = actionGrid();
    actionStack->addLayout(m_singleGrid);
    m_pinButton = iconButton(QStringLiteral("Pin"), QStringLiteral("pin"), QStringLiteral("pinButton"), actions);
    // Title, symbol and visibility come from layoutSingleActions for each clip.
    m_smartButton = iconButton(QString(), QString(), QStringLiteral("smartActionButton"), actions);
    m_addButton = iconButton(QStringLiteral("Add to Shelf"), QStringLiteral("tray.and.arrow.down"),
                             QStringLiteral("addToShelfButton"), actions);
    m_deleteButton = iconButton(QStringLiteral("Delete"), QStringLiteral("trash"), QStringLiteral("deleteButton"), actions);
    singleLayout->addWidget(actions);

    connect(m_copyButton, &QPushButton::clicked, this, [this] {
        if (m_clips.size() == 1 && m_copy)
            m_copy(m_clips.first());
    });
    connect(m_pinButton, &QPushButton::clicked, this, [this] {
        if (m_clips.size() != 1)
            return;
        // A copy, because a clipsChanged signal raised during setPinned would make refresh replace
        // m_clips. The notice below still needs the pin state from before the toggle.
        const Clip clip = m_clips.first();
        m_history.setPinned({clip.id}, !clip.isPinned);
        notify(clip.isPinned ? QStringLiteral("Unpinned") : QStringLiteral("Pinned"));
    });
    connect(m_smartButton, &QPushButton::clicked, this, &ClipboardPreview::runSmartAction);
    connect(m_addButton, &QPushButton::clicked, this, [this] {
        if (m_clips.size() == 1)
            addToShelf({m_clips.first()});
    });
    connect(m_deleteButton, &QPushButton::clicked, this, [this] {
        if (m_clips.size() == 1)
            m_history.deleteClips({m_clips.first().id});
    });

    // Several clips.
    auto *multipleLayout = new QVBoxLayout(m_multiplePage);
    multipleLayout->setContentsMargins(12, 12, 12, 12);
    multipleLayout->setSpacing(12);
    m_countLabel = new QLabel(m_multiplePage);
    m_countLabel->setObjectName(QStringLiteral("clipCount"));
    m_countLabel->setFont(TextStyles::font(TextStyle::title3, QFont::DemiBold));
    multipleLayout->addWidget(m_countLabel);
    m_multipleTags = new ClipTagPicker(history, {}, {}, m_multiplePage);
    multipleLayout->addWidget(m_multipleTags);
    multipleLayout->addStretch(1);
    m_mergeButton = prominentButton(QStringLiteral("Merge && Copy"), QStringLiteral("text.append"),
                                    QStringLiteral("mergeButton"), m_multiplePage);
    multipleLayout->addWidget(m_mergeButton);
    QGridLayout *multipleGrid = actionGrid();
    m_pinAllButton = iconButton(QStringLiteral("Pin All"), QStringLiteral("pin"), QStringLiteral("pinAllButton"),
                                m_multiplePage);
    m_addAllButton = iconButton(QStringLiteral("Add All to Shelf"), QStringLiteral("tray.and.arrow.down"),
                                QStringLiteral("addAllToShelfButton"), m_multiplePage);
    m_deleteAllButton = iconButton(QStringLiteral("Delete All"), QStringLiteral("trash"),
                                   QStringLiteral("deleteAllButton"), m_multiplePage);
    multipleGrid->addWidget(m_pinAllButton, 0, 0);
    multipleGrid->addWidget(m_addAllButton, 0, 1);
    multipleGrid->addWidget(m_deleteAllButton, 1, 0);
    multipleLayout->addLayout(multipleGrid);

    // Reads m_clips at the moment of the click, so the group buttons act on the selection as
    // refresh last found it.
    const auto ids = [this] {
        QSet<QUuid> set;
        for (const Clip &clip : std::as_const(m_clips))
            set.insert(clip.id);
        return set;
    };
    connect(m_mergeButton, &QPushButton::clicked, this, [this] {
        // A list rather than the set above, because merge is given the ids in the order of the
        // selection and a set would lose it.
        QList<QUuid> list;
        for (const Clip &clip : std::as_const(m_clips))
            list.append(clip.id);
        m_history.merge(list);
        notify(QStringLiteral("Merged and copied"));
    });
    connect(m_pinAllButton, &QPushButton::clicked, this, [this, ids] {
        // Taken before pinning, so the notice counts the clips that were sent even if the
        // history's signal has changed m_clips by then.
        const QSet<QUuid> all = ids();
        m_history.setPinned(all, true);
        notify(QStringLiteral("Pinned ") + QString::number(all.size()));
    });
    connect(m_addAllButton, &QPushButton::clicked, this, [this] { addToShelf(m_clips); });
    connect(m_deleteAllButton, &QPushButton::clicked, this, [this, ids] { m_history.deleteClips(ids()); });

    m_pages->addWidget(m_emptyPage);
    m_pages->addWidget(m_singlePage);
    m_pages->addWidget(m_multiplePage);

    connect(&history, &ClipboardHistory::clipsChanged, this, &ClipboardPreview::refresh);
    connect(&history, &ClipboardHistory::tagsChanged, this, &ClipboardPreview::refresh);
    // The cache reports every picture it finishes, so the path is compared with the one on show. A
    // picture for a clip that was left meanwhile is ignored, as m_picturePath has been cleared or
    // replaced.
    connect(&images, &ClipImageCache::imageReady, this, [this](const QString &path) {
        if (path == m_picturePath)
            refreshPicture();
    });
    refresh();
}

ClipboardPreview::~ClipboardPreview() = default;

// Has to be set before a link, e-mail or folder action is run; runSmartAction asserts it at the
// point of use, not earlier.
void ClipboardPreview::setDesktopServices(DesktopServices *desktop)
{
    m_desktop = desktop;
}

// The old ticker is deleted so that no tick comes from the previous clock. A null clock leaves no
// ticker, and expiryText then falls back to a fixed time. The new ticker is idle until refresh
// starts it, which happens for a single clip that expires.
void ClipboardPreview::setClock(Clock *clock)
{
    m_clock = clock;
    delete m_ticker;
    m_ticker = nullptr;
    if (clock) {
        m_ticker = new ClockTimer(*clock, this);
        m_ticker->setInterval(1s);
        connect(m_ticker, &ClockTimer::timeout, this, &ClipboardPreview::tick);
    }
    refresh();
}

// Keeps the ids and drops the rest, so the pane shows what the history holds rather than the
// caller's copies. An id the history does not hold stays in m_ids but yields no clip.
void ClipboardPreview::setClips(const QList<Clip> &clips)
{
    m_ids.clear();
    for (const Clip &clip : clips)
        m_ids.append(clip.id);
    refresh();
}

// Derived from m_clips and not from the page on show, so it is right as soon as refresh has stored
// the new clips, before it switches pages.
ClipboardPreview::State ClipboardPreview::state() const
{
    if (m_clips.isEmpty())
        return State::empty;
    return m_clips.size() == 1 ? State::single : State::multiple;
}

ClipTagPicker *ClipboardPreview::tagPicker() const
{
    switch (state()) {
    case State::single:
        return m_singleTags;
    case State::multiple:
        return m_multipleTags;
    case State::empty:
        break;
    }
    return nullptr;
}

// The first match wins: a link that parses, then an e-mail address, then the clip's kind. A text
// clip holding an address therefore offers "New Email" and not "Plain Text". A link clip that does
// not parse, or an image, gets an action if it has an address and none otherwise.
std::optional<ClipboardPreview::SmartAction> ClipboardPreview::smartAction(const Clip &clip)
{
    if (clip.kind == ClipKind::link) {
        if (const std::optional<QUrl> url = ClipDrag::linkURL(clip))
            return SmartAction{SmartAction::Kind::openLink, QStringLiteral("Open Link"), QStringLiteral("safari"), *url};
    }
    // Only the first e-mail address is tried.
    const auto email = std::find_if(clip.detections.cbegin(), clip.detections.cend(),
                                    [](const ClipDetection &d) { return d.kind == ClipDetectionKind::email; });
    if (email != clip.detections.cend()) {
        // Strict parsing turns a malformed address into an invalid URL instead of repairing it.
        // The check for an empty value is needed as well, since a bare "mailto:" counts as valid.
        const QUrl mailto(QStringLiteral("mailto:") + email->value, QUrl::StrictMode);
        if (mailto.isValid() && !email->value.isEmpty())
            return SmartAction{SmartAction::Kind::newEmail, QStringLiteral("New Email"), QStringLiteral("envelope"),
                               mailto};
    }
    if (clip.kind == ClipKind::file)
        return SmartAction{SmartAction::Kind::showInFolder, QStringLiteral("Show in Folder"),
                           QStringLiteral("magnifyingglass"), {}};
    if (clip.kind == ClipKind::text)
        return SmartAction{SmartAction::Kind::plainText, QStringLiteral("Plain Text"), QStringLiteral("textformat"), {}};
    return std::nullopt;
}

// The rows of the last single clip stay in m_detailRows after the selection changes, so they are
// withheld unless a single clip is showing.
QList<std::pair<QString, QString>> ClipboardPreview::detailRows() const
{
    return state() == State::single ? m_detailRows : QList<std::pair<QString, QString>>();
}

// Titles in the order of the grid's cells, without the prominent Copy and Merge buttons. Nothing
// selected gives an empty list.
QStringList ClipboardPreview::actionTitles() const
{
    QStringList titles;
    const QList<QPushButton *> buttons = state() == State::multiple
                                             ? QList<QPushButton *>{m_pinAllButton, m_addAllButton, m_deleteAllButton}
                                             : QList<QPushButton *>{m_pinButton, m_smartButton, m_addButton, m_deleteButton};
    if (state() == State::empty)
        return titles;
    for (QPushButton *button : buttons) {
        // isHidden asks whether the button itself was hidden, so the titles are also right while
        // the pane is not on screen. It leaves out the smart button when the clip has no such
        // action.
        if (!button->isHidden())
            titles.append(button->text());
    }
    return titles;
}

void ClipboardPreview::addToShelf(const QList<Clip> &clips)
{
    // Pictures are copied off the GUI thread; the shelf and the notice follow once they are.
    ClipDrag::shelfItemsLater(clips, m_history, this, [this](const QList<ShelfItem> &items) {
        // Leaving here without a shelf service also skips the notice, which would otherwise report
        // an addition that did not take place.
        KAVVO_ASSERT(m_services.addToShelf, return);
        m_services.addToShelf(items);
        notify(QStringLiteral("Added to Shelf"));
    });
}

void ClipboardPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A 2.5 percent wash of the text colour darkens the column slightly under a light theme and
    // lightens it under a dark one.
    painter.fillRect(rect(), Surface::withOpacity(palette().color(QPalette::WindowText), 0.025));
}

void ClipboardPreview::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange)
        return;
    for (QPushButton *button : findChildren<QPushButton *>()) {
        // The property is found on buttons that went through tintSymbol; other buttons inside the
        // child widgets are left alone.
        if (button->property(symbolProperty).isValid())
            tintSymbol(button, button->property(symbolProperty).toString(), &palette());
    }
}

void ClipboardPreview::notify(const QString &text)
{
    if (m_flash)
        m_flash(text);
}

void ClipboardPreview::refresh()
{
    // The clips as the history holds them now; those it no longer holds are gone.
    QList<Clip> current;
    const QList<Clip> &stored = m_history.clips();
    // Walks the ids and not the history, so m_clips keeps the order in which the selection was
    // given.
    for (const QUuid &id : std::as_const(m_ids)) {
        const auto it = std::find_if(stored.cbegin(), stored.cend(), [&id](const Clip &clip) { return clip.id == id; });
        if (it != stored.cend())
            current.append(*it);
    }
    // Compared before m_clips is overwritten. An unchanged clip is not rebuilt, because a history
    // signal about some other clip would otherwise throw away the text already unfolded and any
    // text selected in it.
    const bool sameSingle = current.size() == 1 && m_clips.size() == 1 && current.first() == m_clips.first()
                            && m_pages->currentWidget() == m_singlePage;
    m_clips = current;
    // Stopped in every case and started again at the end if the clip on show expires, so the
    // ticker does not run for the other pages.
    if (m_ticker)
        m_ticker->stop();
    switch (state()) {
    case State::empty:
        // Keeps a picture that becomes ready later from being drawn into the page that is no
        // longer shown.
        m_picturePath.clear();
        m_pages->setCurrentWidget(m_emptyPage);
        break;
    case State::single:
        if (!sameSingle)
            showSingle(m_clips.first());
        m_pages->setCurrentWidget(m_singlePage);
        break;
    case State::multiple:
        m_picturePath.clear();
        showMultiple();
        m_pages->setCurrentWidget(m_multiplePage);
        break;
    }
    if (state() == State::single && m_clips.first().expiresAt && m_ticker)
        m_ticker->start();
}

void ClipboardPreview::showSingle(const Clip &clip)
{
    m_titleField->setClip(clip);
    // Content has to come before details: both are inserted at fixed places, and details at index
    // 2 belong after the content at index 1. In the reverse order the first clip shown would have
    // its tags above its details.
    rebuildContent(clip);
    rebuildDetails(clip);
    QSet<QUuid> applied(clip.tagIDs.cbegin(), clip.tagIDs.cend());
    m_singleTags->setClips({clip.id}, applied);
    layoutSingleActions(clip);
}

void ClipboardPreview::rebuildContent(const Clip &clip)
{
    retire(m_content);
    // The retired content lives on until the event loop deletes it, so the pointers into it are
    // dropped now. Otherwise refreshPicture or showMoreText could still work on the old widgets.
    m_picture = nullptr;
    m_textWell = nullptr;
    m_picturePath.clear();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("clipContent"));
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    switch (clip.kind) {
    case ClipKind::text:
    case ClipKind::link: {
        // Only the first colour found is tried.
        if (const std::optional<QString> hex = ClipColor::hexOf(clip)) {
            if (const std::optional<QColor> color = ClipColor::fromHex(*hex))
                stack->addWidget(new ColorSwatch(*color, *hex, content));
        }
        // One code detection anywhere in the clip puts the whole text in the monospaced font.
        const bool code = std::any_of(clip.detections.cbegin(), clip.detections.cend(),
                                      [](const ClipDetection &d) { return d.kind == ClipDetectionKind::code; });
        auto *well = new ClipTextWell(content);
        well->setFont(calloutFont(code));
        // The room tells the well how much space there is to fill at first; showMoreText asks for
        // the rest as the reader gets there. A clip without text gets an empty string.
        well->setClipText(clip.text.value_or(QString()), textRoom());
        stack->addWidget(well);
        m_textWell = well;
        break;
    }
    case ClipKind::image: {
        auto *picture = new PictureView(content);
        stack->addWidget(picture);
        m_picture = picture;
        // Without a URL the path stays empty, refreshPicture does nothing, and the view keeps its
        // zero height.
        if (const std::optional<QUrl> url = m_history.imageURL(clip))
            m_picturePath = url->toLocalFile();
        if (clip.ocrText && !clip.ocrText->isEmpty()) {
            auto *heading = plainLabel(QStringLiteral("Text in image"), content);
            heading->setObjectName(QStringLiteral("textInImage"));
            heading->setFont(TextStyles::font(TextStyle::caption, QFont::DemiBold));
            heading->setForegroundRole(QPalette::PlaceholderText);
            stack->addWidget(heading);
            // At most eight lines show: the text is cut to what they can hold, with room to spare,
            // so that a page of it is not laid out for lines nobody sees.
            const QFont font = TextStyles::font(TextStyle::callout);
            const QFontMetrics metrics(font);
            // An estimate from the average character width; both lower bounds of 1 guard against a
            // font without metrics and a pane without room. With 232 pixels and characters 7 wide
            // it gives 33 per line.
            const qsizetype perLine = std::max(1, textRoom().width() / std::max(1, metrics.averageCharWidth()));
            const QString &ocr = *clip.ocrText;
            // The budget is twice what the lines hold on average, as narrow letters fit more: 2 *
            // 8 * 33 = 528 characters.
            const qsizetype shown = ClipTextWell::partEnd(ocr, 0, 2 * recognisedLines * perLine, recognisedLines,
                                                          ClipTextWell::shownLimit);
            auto *recognised = plainLabel(ocr.left(shown), content);
            recognised->setObjectName(QStringLiteral("recognisedText"));
            recognised->setFont(font);
            recognised->setWordWrap(true);
            recognised->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            recognised->setSizePolicy(wrappingPolicy());
            // The cut above is generous, so this height is what really stops the label at eight
            // lines.
            recognised->setMaximumHeight(recognisedLines * metrics.lineSpacing());
            recognised->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            stack->addWidget(recognised);
        }
        break;
    }
    case ClipKind::file: {
        stack->setSpacing(4);
        const QStringList paths = clip.filePaths.value_or(QStringList());
        QMimeDatabase types;
        for (qsizetype i = 0; i < paths.size() && i < shownFileLimit; ++i) {
            const QString &path = paths.at(i);
            auto *row = new QWidget(content);
            row->setObjectName(QStringLiteral("fileRow"));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            auto *icon = new QLabel(row);
            // By name only: the file may be slow to reach or gone.
            const QString type = types.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
            icon->setPixmap(FileIcons::icon(type).pixmap(fileIconSide, fileIconSide));
            icon->setFixedSize(fileIconSide, fileIconSide);
            auto *name = new MiddleElidedLabel(row);
            name->setFont(TextStyles::font(TextStyle::callout));
            // A path ending in a slash, such as "/srv/data/", has an empty file name; the whole
            // path is shown rather than a blank row.
            name->setText(QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName());
            line->addWidget(icon);
            line->addWidget(name, 1);
            stack->addWidget(row);
        }
        if (paths.size() > shownFileLimit) {
            auto *more = plainLabel(QStringLiteral("+ %1 more").arg(QLocale().toString(paths.size() - shownFileLimit)),
                                    content);
            more->setForegroundRole(QPalette::PlaceholderText);
            stack->addWidget(more);
        }
        break;
    }
    }
    m_content = content;
    // Index 1 is right below the title field. A retired widget still in the layout is pushed
    // further down, where it is hidden and takes no space.
    m_singleStack->insertWidget(1, content);
    // Needs m_picture and m_picturePath, so it comes after the switch. A picture already cached
    // shows at once; otherwise the imageReady signal leads back to refreshPicture.
    refreshPicture();
    showMoreText();
}

QSize ClipboardPreview::textRoom() const
{
    // The pane's width less its margins, and the height it shows; a pane not laid out yet is
    // taken at its own size.
    const QWidget *view = m_scroll->viewport();
    // The largest of the four, because some of these widths are still small before the first
    // layout. A pane 280 wide with margins of 12 leaves 256 for text.
    const int width = std::max({view->width(), m_scroll->width(), this->width(), minimumWidth()});
    const QMargins margins = m_singleStack->contentsMargins();
    // At least half the pane's height, so a viewport of 100 in a pane 600 high still counts as
    // 300.
    return {width - margins.left() - margins.right(), std::max(view->height(), height() / 2)};
}

void ClipboardPreview::showMoreText()
{
    // Looked at once the layout that scrolled or grew the pane is over, however many signals
    // asked meanwhile.
    if (m_moreTextQueued || !m_textWell || m_textWell->showsAll())
        return;
    // One flag for all waiting requests: a drag of the scroll bar sends many signals but queues a
    // single pass.
    m_moreTextQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before showMore, since the longer text changes the scroll range and that
            // signal must be able to queue the next pass.
            m_moreTextQueued = false;
            // Read again here, because rebuildContent may have replaced or dropped the well
            // between queuing and running.
            ClipTextWell *well = m_textWell;
            if (!well || well->showsAll())
                return;
            const QWidget *view = m_scroll->viewport();
            // The viewport's lower edge in the well's own coordinates. With the well 60 below the
            // top of the details, scrolled by 500 in a view 400 high, it is 400 + 500 - 60 = 840.
            const int bottom = well->mapFrom(view, QPoint(0, view->height())).y();
            well->showMore(bottom, view->height());
        },
        Qt::QueuedConnection);
}

void ClipboardPreview::refreshPicture()
{
    // The cast holds because rebuildContent, the one place that fills m_picture, puts a
    // PictureView there.
    auto *picture = static_cast<PictureView *>(m_picture.data());
    if (!picture || m_picturePath.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    // The cache is asked for device pixels: at a ratio of 1.5 the box is 384 by 300. Setting the
    // same ratio on the image below brings it back to at most 256 by 200 in the layout, sharp on a
    // dense screen.
    const QSize box(int(pictureWidth * ratio), int(pictureHeight * ratio));
    if (std::optional<QImage> image = m_images.image(m_picturePath, box)) {
        image->setDevicePixelRatio(ratio);
        picture->setImage(*image);
    }
}

QString ClipboardPreview::expiryText(const QDateTime &expiresAt) const
{
    // With a clock the text depends on the present moment and has to be renewed by tick; without
    // one it depends on the expiry time alone and may stand still.
    if (m_clock)
        return RelativeDateText::named(expiresAt, m_clock->now());
    return DateText::shortTime(expiresAt);
}

void ClipboardPreview::rebuildDetails(const Clip &clip)
{
    retire(m_details);
    // The old label sits in the details just retired, so tick must not reach it any more.
    m_expiryLabel = nullptr;
    m_detailRows.clear();
    auto *details = new QWidget;
    details->setObjectName(QStringLiteral("clipDetails"));
    details->setFont(TextStyles::font(TextStyle::caption));
    auto *grid = new QGridLayout(details);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(1, 1);
    // Adds a row to the grid and the same pair to m_detailRows, which detailRows reports. The
    // value is recorded as text even when a widget stands in for it.
    const auto addRow = [&](const QString &label, const QString &value, QWidget *valueWidget) {
        // The next free row. An empty QGridLayout already counts one row, so the first pair lands
        // in row 1 and row 0 stays empty.
        const int row = grid->rowCount();
        auto *name = plainLabel(label, details);
        name->setForegroundRole(QPalette::PlaceholderText);
        grid->addWidget(name, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(valueWidget ? valueWidget : plainLabel(value, details), row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        m_detailRows.append({label, value});
    };
    if (clip.sourceName) {
        auto *from = new QWidget(details);
        auto *line = new QHBoxLayout(from);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        // Without an icon store or an icon for the app, the source's name stands alone.
        if (const std::optional<QIcon> icon =
                m_icons ? ClipboardStyle::appIcon(*m_icons, clip.sourceBundleID) : std::nullopt) {
            auto *glyph = new QLabel(from);
            glyph->setObjectName(QStringLiteral("sourceIcon"));
            glyph->setPixmap(icon->pixmap(appIconSide, appIconSide));
            glyph->setFixedSize(appIconSide, appIconSide);
            line->addWidget(glyph);
        }
        line->addWidget(plainLabel(*clip.sourceName, from));
        addRow(QStringLiteral("From"), *clip.sourceName, from);
    }
    addRow(QStringLiteral("Copied"), DateText::mediumDateShortTime(clip.copiedAt), nullptr);
    // A clip that was never used gets no row; one use reads "Once", three read "3 times".
    if (clip.useCount >= 1)
        addRow(QStringLiteral("Used"),
               clip.useCount == 1 ? QStringLiteral("Once") : QStringLiteral("%1 times").arg(QLocale().toString(clip.useCount)),
               nullptr);
    // The count stored with the clip, not the length of what the text well shows, which may be
    // just the first part.
    if (clip.kind == ClipKind::text || clip.kind == ClipKind::link)
        addRow(QStringLiteral("Length"), QStringLiteral("%1 characters").arg(QLocale().toString(clip.characterCount)),
               nullptr);
    // Has to stay the last row: tick looks for "Deletes" at the end of m_detailRows to update it.
    if (clip.expiresAt) {
        const QString text = expiryText(*clip.expiresAt);
        m_expiryLabel = plainLabel(text, details);
        m_expiryLabel->setObjectName(QStringLiteral("expiryText"));
        addRow(QStringLiteral("Deletes"), text, m_expiryLabel);
    }
    m_details = details;
    m_singleStack->insertWidget(2, details);
}

void ClipboardPreview::tick()
{
    // Ends the ticking when the clip on show no longer expires or has no label, since the ticker
    // is not started again on this path.
    if (state() != State::single || !m_clips.first().expiresAt || !m_expiryLabel)
        return;
    const QString text = expiryText(*m_clips.first().expiresAt);
    m_expiryLabel->setText(text);
    // Keeps the reported rows in step with the label, which was changed without rebuilding the
    // details.
    if (!m_detailRows.isEmpty() && m_detailRows.last().first == QStringLiteral("Deletes"))
        m_detailRows.last().second = text;
    m_ticker->start();
}

void ClipboardPreview::layoutSingleActions(const Clip &clip)
{
    m_pinButton->setText(clip.isPinned ? QStringLiteral("Unpin") : QStringLiteral("Pin"));
    m_pinButton->setToolTip(m_pinButton->text());
    tintSymbol(m_pinButton, clip.isPinned ? QStringLiteral("pin.slash") : QStringLiteral("pin"));
    // Stored so that a click runs exactly the action the button shows, rather than working it out
    // anew.
    m_smart = smartAction(clip);
    if (m_smart) {
        m_smartButton->setText(m_smart->title);
        m_smartButton->setToolTip(m_smart->title);
        tintSymbol(m_smartButton, m_smart->symbol);
    }
    m_smartButton->setVisible(m_smart.has_value());
    // The buttons are placed afresh so that no gap is left. With a smart action the rows are Pin
    // and smart, then Add and Delete; without one, Add moves up beside Pin and Delete starts the
    // second row.
    clearLayout(m_singleGrid);
    QList<QPushButton *> cells{m_pinButton};
    if (m_smart)
        cells.append(m_smartButton);
    cells.append({m_addButton, m_deleteButton});
    for (qsizetype i = 0; i < cells.size(); ++i)
        m_singleGrid->addWidget(cells.at(i), int(i / 2), int(i % 2));
}

void ClipboardPreview::runSmartAction()
{
    if (!m_smart || m_clips.size() != 1)
        return;
    // A copy, as the history may signal a change during the calls below and refresh would then
    // replace m_clips.
    const Clip clip = m_clips.first();
    switch (m_smart->kind) {
    case SmartAction::Kind::openLink:
    case SmartAction::Kind::newEmail:
        KAVVO_ASSERT(m_desktop, break);
        m_desktop->openLink(m_smart->url);
        break;
    case SmartAction::Kind::showInFolder: {
        QStringList paths;
        for (const QUrl &url : m_history.fileURLs(clip)) {
            if (url.isLocalFile())
                paths.append(url.toLocalFile());
        }
        // Nothing to reveal when none of the clip's URLs is a local file, so the desktop services
        // are not needed either.
        if (paths.isEmpty())
            break;
        KAVVO_ASSERT(m_desktop, break);
        m_desktop->reveal(paths);
        break;
    }
    case SmartAction::Kind::plainText:
        m_history.copyAsPlainText(clip);
        notify(QStringLiteral("Copied as plain text"));
        break;
    }
}

void ClipboardPreview::showMultiple()
{
    m_countLabel->setText(QStringLiteral("%1 clips").arg(QLocale().toString(m_clips.size())));
    QSet<QUuid> ids;
    // Starts from the first clip's tags and intersects with each clip's, leaving those that all
    // share: {A, B} and {B, C} give {B}. It needs at least one clip, and refresh calls it with two
    // or more.
    QSet<QUuid> applied(m_clips.first().tagIDs.cbegin(), m_clips.first().tagIDs.cend());
    bool anyText = false;
    for (const Clip &clip : std::as_const(m_clips)) {
        ids.insert(clip.id);
        applied.intersect(QSet<QUuid>(clip.tagIDs.cbegin(), clip.tagIDs.cend()));
        // One clip with text is enough to enable merging; a selection of pictures alone leaves the
        // button disabled.
        anyText |= clip.text.has_value();
    }
    m_multipleTags->setClips(ids, applied);
    m_mergeButton->setEnabled(anyText);
}

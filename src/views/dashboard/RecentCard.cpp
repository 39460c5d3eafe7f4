/*
 * Paints one recent file as a card by hand, with a small actions button as its one child widget.
 * Giving it a file, showing it or emptying the thumbnails all end in loadThumbnail, which compares
 * a key of the file's version with the last one asked for, so that a repeated call asks nothing.
 * The picture arrives later, is stored and triggers a repaint. Painting goes from back to front:
 * the frame, the picture or icon, the thumbnail's border, the text, the check mark. The frame and
 * border come from pixmaps that all cards share, looked up by whatever changes their look.
 */
#include "views/dashboard/RecentCard.h"

#include "app/LibraryCommands.h"
#include "app/ResultsState.h"
#include "domain/ByteCountFormat.h"
#include "views/common/SelectionCheck.h"
#include "views/dashboard/HomeDateFormat.h"
#include "views/dashboard/HomeLabel.h"
#include "views/dashboard/HomePictures.h"
#include "views/design/Radius.h"
#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"

#include <QCoro/QCoroTask>
#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextStream>
#include <QToolButton>

namespace {

constexpr int kThumbnailRadius = 10;
constexpr int kInfoGap = 8;
constexpr int kNameGap = 3;
constexpr int kActionsSide = 22;
constexpr int kFileIconSide = 56;
constexpr int kFittedInset = 8;
constexpr int kPlaySide = 36;
constexpr qreal kRestingActions = 0.55;
constexpr qreal kUnavailableOpacity = 0.55;

// sizeHint measures with this font and metaFont, and paintEvent draws with them, so the height
// reserved matches the text.
QFont nameFont()
{
    return TextStyles::font(TextStyle::callout, QFont::DemiBold);
}

QFont metaFont()
{
    return TextStyles::font(TextStyle::caption2);
}

QPainterPath rounded(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The cache key of a file's thumbnail changes with its size and date.
QString thumbnailKey(const FileRecord &file)
{
    // A file of 2048 bytes modified 5000 ms after the epoch gives its id followed by "/2048/5000";
    // saving it again changes the key, so its picture is asked for again.
    return file.id().toString() + QLatin1Char('/') + QString::number(file.byteSize()) + QLatin1Char('/')
        + QString::number(file.modifiedAt().toMSecsSinceEpoch());
}

} // namespace

RecentCard::RecentCard(const ResultsState &results, LibraryCommands &commands, std::shared_ptr<FileRecord> file,
                       QWidget *parent)
    : QWidget(parent), m_commands(commands)
{
    setObjectName(QStringLiteral("recentCard"));
    // Makes Qt send the HoverEnter and HoverLeave events that event() turns into m_hovering.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_actions = new QToolButton(this);
    m_actions->setObjectName(QStringLiteral("recentCardActions"));
    m_actions->setAutoRaise(true);
    m_actions->setFixedSize(kActionsSide, kActionsSide);
    m_actions->setIconSize(QSize(14, 14));
    m_actions->setCursor(Qt::PointingHandCursor);
    m_actions->setFocusPolicy(Qt::TabFocus);
    // The position sent is the button's bottom-left corner on the screen, so a menu placed there
    // opens just below it.
    connect(m_actions, &QToolButton::clicked, this,
            [this] { Q_EMIT actionsRequested(m_actions->mapToGlobal(QPoint(0, m_actions->height()))); });
    // The thumbnails were emptied: the picture shown is stale, and is asked for again.
    connect(&results, &ResultsState::changed, this, [this](ResultsState::Changes what) {
        if (!(what & ResultsState::Change::thumbnails))
            return;
        // The key has to go too: with it still set, loadThumbnail would take the picture as
        // already asked for. A hidden card asks when it is next shown.
        m_image.reset();
        m_requestedKey.reset();
        update();
        loadThumbnail();
    });

    // Comes last because setFile uses m_actions.
    setFile(std::move(file));
}

// A null file is allowed: the texts become empty, nothing is asked for and paintEvent draws
// nothing. m_image is left alone here, and is replaced when the answer for the new file arrives.
void RecentCard::setFile(std::shared_ptr<FileRecord> file)
{
    m_file = std::move(file);
    const QString name = m_file ? m_file->displayName() : QString();
    setAccessibleName(name);
    setAccessibleDescription(m_file ? metaLine(*m_file) : QString());
    setToolTip(name);
    m_actions->setAccessibleName(QStringLiteral("More actions for ") + name);
    m_actions->setToolTip(QStringLiteral("More actions"));
    updateActions();
    update();
    loadThumbnail();
}

void RecentCard::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    // The button's symbol has its opacity in its colour, so a repaint of the card alone would
    // leave it as it was.
    updateActions();
    update();
}

void RecentCard::setShowsSelectionCheck(bool shown)
{
    if (m_showsCheck == shown)
        return;
    m_showsCheck = shown;
    update();
}

qreal RecentCard::actionsOpacity() const
{
    return m_hovering || m_selected ? 1.0 : kRestingActions;
}

bool RecentCard::fills(const FileRecord &file)
{
    const FileCategory category = file.category();
    return category == FileCategory::images || category == FileCategory::videos;
}

QString RecentCard::metaLine(const FileRecord &file)
{
    return file.pathExtension().toUpper() + QStringLiteral(" · ") + ByteCountFormat::string(file.byteSize())
        + QStringLiteral(" · ") + HomeDateFormat::recent(file.modifiedAt());
}

QSize RecentCard::sizeHint() const
{
    // The text block and the button share one row, so the taller of the two counts. With text
    // lines of 17 and 13 pixels, info is 17 + 3 + 13 = 33 and the height is 20 + 132 + 8 + 33 + 1
    // = 194; the last 1 is the shadow's row, which cardRect leaves out.
    const int info = QFontMetrics(nameFont()).height() + kNameGap + QFontMetrics(metaFont()).height();
    const int height = 2 * kPadding + kThumbnailHeight + kInfoGap + std::max(info, kActionsSide) + 1;
    return {180, height};
}

QSize RecentCard::minimumSizeHint() const
{
    // 82 pixels wide: the padding, the button, and 40 for the text and the gap beside it.
    return {2 * kPadding + kActionsSide + 40, sizeHint().height()};
}

bool RecentCard::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
        m_hovering = true;
        updateActions();
        update();
        break;
    case QEvent::HoverLeave:
        m_hovering = false;
        updateActions();
        update();
        break;
    case QEvent::Resize:
    case QEvent::LayoutRequest: {
        const QRect thumb = thumbnailRect();
        // QRect::right() and bottom() name the last pixel inside, hence the + 1. On a card 180
        // wide the thumbnail spans x 10 to 169 and y 10 to 141, which puts the button at 148, 150.
        m_actions->move(thumb.right() + 1 - kActionsSide, thumb.bottom() + 1 + kInfoGap);
        break;
    }
    case QEvent::PaletteChange:
        updateActions();
        break;
    default:
        break;
    }
    // The base class still gets every event, as it passes them on to handlers such as paintEvent
    // and showEvent.
    return QWidget::event(event);
}

void RecentCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Makes up for the request skipped while the card was hidden. Qt marks a widget visible before
    // it sends this event, so the isVisible() check passes.
    loadThumbnail();
}

void RecentCard::loadThumbnail()
{
    // Only visible cards ask, once per file version.
    if (!m_file || !isVisible())
        return;
    const QString key = thumbnailKey(*m_file);
    if (m_requestedKey == key)
        return;
    // Set before the answer comes, so calls made while waiting don't ask twice. An empty answer
    // isn't retried either, until the key changes or the thumbnails are emptied.
    m_requestedKey = key;
    const QUuid fileID = m_file->id();
    QCoro::connect(m_commands.thumbnail(m_file, QSizeF(kThumbnailPoints, kThumbnailPoints)), this,
                   [this, fileID](const std::optional<QImage> &image) {
                       // The card shows another file now: this picture isn't its own.
                       if (!m_file || m_file->id() != fileID)
                           return;
                       // An empty answer also replaces the old picture, and the card goes back to
                       // the file's icon.
                       m_image = image;
                       update();
                   });
}

// Must run after a change of hover, selection or palette, since all three go into the symbol's
// colour.
void RecentCard::updateActions()
{
    const QColor color = Surface::withOpacity(HomeLabel::color(HomeLabel::Tone::tertiary, palette()), actionsOpacity());
    HomePictures::showSymbol(m_actions, QStringLiteral("ellipsis"), 14, color);
}

QRect RecentCard::cardRect() const
{
    // The last pixel row is the shadow's.
    return rect().adjusted(0, 0, 0, -1);
}

QRect RecentCard::thumbnailRect() const
{
    const QRect inner = cardRect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
    return {inner.left(), inner.top(), inner.width(), kThumbnailHeight};
}

// Needs a file, which paintEvent checks for. It leaves its own pen and brush on the painter, so
// drawChrome either saves and restores around it or hands it a painter of its own.
void RecentCard::paintChrome(QPainter &painter, ChromeLayer layer) const
{
    const QPalette &pal = palette();
    const QRectF card = cardRect();
    const QRectF thumb = thumbnailRect();
    painter.setRenderHint(QPainter::Antialiasing);
    if (layer == ChromeLayer::under) {
        // The card: a faint shadow along its lower edge, the fill, the border; then the
        // thumbnail's area.
        painter.fillPath(rounded(card.translated(0, 1), Radius::large), QColor::fromRgbF(0, 0, 0, 0.04));
        // Painted over the shadow shape, which lies one pixel lower, so the shadow shows past the
        // fill just at the bottom.
        painter.fillPath(rounded(card, Radius::large), m_selected ? Surface::selection(pal) : Surface::card(pal));
        painter.setPen(QPen(Surface::withOpacity(Surface::hairline(pal), m_hovering || m_selected ? 0.7 : 0.4), 1.0));
        // Half a pixel in, the 1-pixel stroke covers whole pixels inside the card; the radius
        // shrinks by the same half to keep the curves parallel.
        painter.drawPath(rounded(card.adjusted(0.5, 0.5, -0.5, -0.5), Radius::large - 0.5));
        painter.fillPath(rounded(thumb, kThumbnailRadius),
                         fills(*m_file) ? Surface::elevated(pal) : Surface::well(pal));
        return;
    }
    // The thumbnail's border, over its picture.
    if (m_selected)
        painter.setPen(QPen(pal.color(QPalette::Highlight), 2.0));
    else
        painter.setPen(QPen(Surface::withOpacity(Surface::hairline(pal), m_hovering ? 0.75 : 0.35), 1.0));
    // Half the pen's width, so the stroke stays within the thumbnail: 1.0 for the 2-pixel selected
    // border, 0.5 for the other.
    const qreal inset = m_selected ? 1.0 : 0.5;
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(rounded(thumb.adjusted(inset, inset, -inset, -inset), kThumbnailRadius - inset));
}

void RecentCard::drawChrome(QPainter &painter, ChromeLayer layer) const
{
    // A file that can't be reached draws faint as a whole: its layers are drawn directly so
    // that they blend as before.
    if (m_file->availability() == AvailabilityState::unavailable) {
        painter.save();
        paintChrome(painter, layer);
        painter.restore();
        return;
    }
    // Every card of one size and state looks the same: its layers are drawn once and kept.
    const QPalette &pal = palette();
    const qreal ratio = devicePixelRatioF();
    // Whatever paintChrome reads has to be in the key, or a card would get another state's
    // picture. The under layer of a hovered, unselected image card of 180 by 194 at ratio 2 starts
    // with "0/180x194@2/011"; the six colours follow, so a palette change leads to new entries.
    QString key;
    QTextStream(&key) << int(layer) << '/' << width() << 'x' << height() << '@' << ratio << '/' << m_selected
                      << m_hovering << fills(*m_file);
    for (const QColor &color : {Surface::card(pal), Surface::selection(pal), Surface::hairline(pal),
                                Surface::elevated(pal), Surface::well(pal), pal.color(QPalette::Highlight)})
        key += QLatin1Char('/') + QString::number(color.rgba(), 16);
    static auto *const chromes = new QHash<QString, QPixmap>; // never destroyed: see HomePictures
    auto found = chromes->constFind(key);
    if (found == chromes->cend()) {
        // Sized in device pixels, 360 by 388 for that card; with the ratio set below, paintChrome
        // can keep using the widget's coordinates.
        QPixmap pixmap(size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter chromePainter(&pixmap);
        paintChrome(chromePainter, layer);
        chromePainter.end();
        constexpr qsizetype kKept = 64;
        // Resizing makes new keys with each size, so the store is emptied whole at 64. That
        // invalidates `found`, which the insert then sets again.
        if (chromes->size() >= kKept)
            chromes->clear();
        found = chromes->insert(key, pixmap);
    }
    painter.drawPixmap(0, 0, *found);
}

void RecentCard::paintEvent(QPaintEvent *)
{
    if (!m_file)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPalette &pal = palette();
    if (m_file->availability() == AvailabilityState::unavailable)
        painter.setOpacity(kUnavailableOpacity);

    const QRectF card = cardRect();
    drawChrome(painter, ChromeLayer::under);

    // The thumbnail, or the file's icon until it comes.
    const bool fill = fills(*m_file);
    const QRectF thumb = thumbnailRect();
    const QPainterPath thumbShape = rounded(thumb, kThumbnailRadius);
    // Keeps the clip, pen and brush used for the picture away from the border and the text.
    painter.save();
    if (m_image && !m_image->isNull()) {
        painter.setClipPath(thumbShape);
        // A 480 by 320 photo filling a 160 by 132 area is scaled to 198 by 132 and loses 19 pixels
        // on both sides. A 300 by 400 page fits the inset area of 144 by 116 as 87 by 116, with
        // nothing cut.
        const QRectF area = fill ? thumb : thumb.adjusted(kFittedInset, kFittedInset, -kFittedInset, -kFittedInset);
        QSizeF drawn =
            QSizeF(m_image->size()).scaled(area.size(), fill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
        const QRectF target(area.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn);
        painter.setClipRect(area, Qt::IntersectClip);
        painter.drawImage(target, *m_image);
    } else if (const auto icon = HomePictures::fileIcon(m_file->contentType(), kFileIconSide, this);
               icon && !icon->isNull()) {
        // The file's icon, centred, once it has been made.
        const QRect iconRect(int(thumb.center().x()) - kFileIconSide / 2, int(thumb.center().y()) - kFileIconSide / 2,
                             kFileIconSide, kFileIconSide);
        // Dividing by the pixel ratio gives the icon's size on screen: 112 pixels at ratio 2 make
        // 56. A smaller icon is centred in the square, not stretched.
        painter.drawPixmap(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                               (QSizeF(icon->size()) / icon->devicePixelRatio()).toSize(), iconRect),
                           *icon);
    }
    if (m_file->category() == FileCategory::videos) {
        const QRectF play(thumb.center() - QPointF(kPlaySide / 2.0, kPlaySide / 2.0), QSizeF(kPlaySide, kPlaySide));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.45));
        painter.drawEllipse(play);
        // The target is 20 by 18 pixels with 9 free on the left and 7 on the right, one pixel
        // right of the disc's centre.
        if (const auto symbol =
                HomePictures::symbol(QStringLiteral("play.circle.fill"), kPlaySide - 16, Qt::white, this))
            painter.drawPixmap(play.adjusted(9, 9, -7, -9).toRect(), *symbol);
    }
    // Lifts the clip, which would otherwise cut the border drawn next.
    painter.restore();
    drawChrome(painter, ChromeLayer::over);

    // The name and the meta line.
    const int textLeft = int(thumb.left());
    // Stops 4 pixels short of the button: 160 - 4 - 22 = 134 on a card 180 wide.
    const int textWidth = int(thumb.width()) - 4 - kActionsSide;
    int y = int(thumb.bottom()) + 1 + kInfoGap;
    const QFontMetrics nameMetrics(nameFont());
    painter.setFont(nameFont());
    painter.setPen(pal.color(QPalette::WindowText));
    // A long name loses its middle, so its start and end stay readable.
    painter.drawText(QRect(textLeft, y, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(m_file->displayName(), Qt::ElideMiddle, textWidth));
    y += nameMetrics.height() + kNameGap;
    const QFontMetrics metaMetrics(metaFont());
    painter.setFont(metaFont());
    painter.setPen(HomeLabel::color(HomeLabel::Tone::secondary, pal));
    painter.drawText(QRect(textLeft, y, textWidth, metaMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metaMetrics.elidedText(metaLine(*m_file), Qt::ElideRight, textWidth));

    // Selection mode's check mark, in the card's top-left corner.
    painter.setOpacity(1.0);
    // With the opacity back at full, the mark stays clear even on a faint, unavailable card.
    SelectionCheck::paint(painter, card, m_showsCheck, m_selected, pal);
}

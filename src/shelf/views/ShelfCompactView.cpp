/*
 * Lays out the small card of a shelf and keeps it in step with the store. The constructor builds
 * the header, a two-page middle (drop hint or pile) and the count button, then connects four store
 * signals to refresh(). refresh() alone picks the page, gives the items to the stack for display
 * and the URLs to the drag handle, and sets the labels. Clicks on the pile go through
 * stackClicked(), while the count button and the actions menu share one expand callback. The hint
 * follows the view state's targeted flag by itself.
 */
#include "shelf/views/ShelfCompactView.h"

#include "shelf/model/ShelfStore.h"
#include "shelf/views/FannedStack.h"
#include "shelf/views/MultiFileDragHandle.h"
#include "shelf/views/ShelfActionsMenu.h"
#include "shelf/views/ShelfCircleButton.h"
#include "shelf/views/ShelfNameField.h"
#include "shelf/views/ShelfStyle.h"
#include "shelf/views/ShelfViewState.h"
#include "views/common/ClockAnimation.h"
#include "views/common/MotionSettings.h"
#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"

#include <QHBoxLayout>
#include <QHash>
#include <QMimeDatabase>
#include <QPainter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

constexpr int kMargin = 10;
constexpr int kSpacing = 8;

// The empty shelf's middle: a dashed outline around a tray symbol and "Drop files", in the
// accent colour while a drag hovers over the panel. The symbol fills as the drag comes and
// empties as it goes, with a short bounce each time (none with reduced motion or without a
// clock).
class DropHint : public QWidget
{
public:
    DropHint(ShelfViewState &state, Clock *clock, QWidget *parent) : QWidget(parent), m_state(&state)
    {
        setObjectName(QStringLiteral("dropHint"));
        setAccessibleName(QStringLiteral("Drop files"));
        if (clock)
            m_bounce = std::make_unique<ClockAnimation>(*clock);
        // Runs both when a drag arrives and when it leaves. The bounce is skipped while the pile's
        // page covers the hint. The update() at the end is needed in either case, because colour
        // and symbol change even without a bounce.
        QObject::connect(&state, &ShelfViewState::targetedChanged, this, [this] {
            if (m_bounce && isVisible() && !MotionSettings::reduced()) {
                m_bounce->start(MotionCurve::easeInOut(ShelfCompactView::kBounceDuration), [this](qreal progress) {
                    m_symbolScale = ShelfCompactView::bounceScale(progress);
                    update();
                });
            }
            update();
        });
    }

    qreal symbolScale() const { return m_symbolScale; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen dash(QColor(255, 255, 255, int(255 * 0.25)), 1.5);
        // Dash lengths are given in pen widths, so dividing by 1.5 yields dashes of 5 and gaps of
        // 4 pixels.
        dash.setDashPattern({5 / 1.5, 4 / 1.5});
        dash.setMiterLimit(10);
        painter.setPen(dash);
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on its path; insetting by half its width, 0.75, keeps the outline
        // inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);

        const bool targeted = m_state && m_state->isTargeted();
        const QColor color = targeted ? palette().color(QPalette::Highlight) : ShelfStyle::secondaryText();
        const int side = 34;
        const QFont font = TextStyles::font(TextStyle::headline);
        const int textHeight = QFontMetrics(font).height();
        // Symbol, gap and text are centred as one block. At a height of 160 with text 16 high, top
        // is (160 - 34 - 8 - 16) / 2 = 51 and the text starts at 51 + 34 + 8 = 93.
        const int top = (height() - side - kSpacing - textHeight) / 2;
        const QString symbol =
            targeted ? QStringLiteral("tray.and.arrow.down.fill") : QStringLiteral("tray.and.arrow.down");
        painter.save();
        // The origin moves to the symbol's centre before scaling, so it grows evenly to all sides.
        // restore() then undoes this, leaving the text unscaled.
        painter.translate(width() / 2.0, top + side / 2.0);
        painter.scale(m_symbolScale, m_symbolScale);
        painter.drawPixmap(QPointF(-side / 2.0, -side / 2.0), Symbol::pixmap(symbol, side, color));
        painter.restore();
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QRect(0, top + side + kSpacing, width(), textHeight), Qt::AlignCenter,
                         QStringLiteral("Drop files"));
    }

private:
    QPointer<ShelfViewState> m_state;
    std::unique_ptr<ClockAnimation> m_bounce;
    qreal m_symbolScale = 1;
};

// The count under the pile: the text and a chevron on a faint capsule.
class CountButton : public QToolButton
{
public:
    using QToolButton::QToolButton;

    // Adds up 10 padding, the text, a gap of 4, the chevron's 9 and 10 padding: text 50 wide gives
    // 83. paintEvent() uses the same 4 and 9 to centre its content, so change them together; at
    // this width it starts at (83 - 50 - 4 - 9) / 2 = 10.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {10 + metrics.horizontalAdvance(text()) + 4 + 9 + 10, metrics.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, int(255 * (underMouse() ? 0.22 : 0.14))));
        const QRectF capsule = QRectF(rect());
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        const QColor text = palette().color(QPalette::WindowText);
        const QFontMetrics metrics(font());
        const int width = metrics.horizontalAdvance(this->text());
        const int left = (this->width() - width - 4 - 9) / 2;
        painter.setPen(text);
        painter.setFont(font());
        painter.drawText(QRect(left, 0, width, height()), Qt::AlignVCenter | Qt::AlignLeft, this->text());
        painter.drawPixmap(left + width + 4, (height() - 9) / 2,
                           Symbol::pixmap(QStringLiteral("chevron.up.chevron.down"), 9, text));
    }
};

} // namespace

ShelfCompactView::ShelfCompactView(ShelfStore &shelf, ShelfViewState &state, ShelfViewServices services,
                                   std::function<void()> close, std::function<void()> expand, QWidget *parent)
    : QWidget(parent), m_shelf(&shelf), m_state(&state), m_expand(std::move(expand))
{
    setObjectName(QStringLiteral("shelfCompactView"));
    // Wraps m_expand so that the menu and the count button can share it. The wrapper is itself
    // never empty, so the actions menu shows "Export…" even when no expand callback was given.
    const auto runExpand = [this] {
        if (m_expand)
            m_expand();
    };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(kSpacing);

    auto *header = new QHBoxLayout;
    header->setSpacing(4);
    // closeLabel() already works here because m_shelf is set in the initialiser list. refresh()
    // updates the label later, when pinning changes it.
    m_close = new ShelfCircleButton(QStringLiteral("xmark"), closeLabel(), std::move(close), this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    header->addWidget(m_close);
    // `services` is copied here and read again further down, so it must not be moved from on the
    // way.
    header->addWidget(
        new ShelfNameField(shelf, state, services, TextStyles::font(TextStyle::caption, QFont::DemiBold), this), 1);
    header->addWidget(new ShelfActionsMenu(shelf, services, runExpand, this));
    column->addLayout(header);
    column->addStretch(1);

    m_middle = new QStackedWidget(this);
    // A fixed size keeps the card's layout still when the middle switches between hint and pile.
    m_middle->setFixedSize(ShelfStyle::stackSize);
    m_hint = new DropHint(state, services.clock, m_middle);
    m_middle->addWidget(m_hint);
    // Made without a parent, as the drag handle on the next line takes it as its label. m_stack is
    // kept to pass it the items to show.
    m_stack = new FannedStack(services.thumbnails, services.clock);
    m_pile = new MultiFileDragHandle(m_stack, m_middle);
    m_pile->setObjectName(QStringLiteral("shelfPile"));
    m_pile->setOnClick([this] { stackClicked(); });
    m_middle->addWidget(m_pile);
    column->addWidget(m_middle, 0, Qt::AlignHCenter);
    column->addStretch(1);

    m_count = new CountButton(this);
    m_count->setObjectName(QStringLiteral("countButton"));
    m_count->setToolTip(QStringLiteral("Show every item, prepare and export"));
    m_count->setFont(TextStyles::font(TextStyle::caption, QFont::DemiBold));
    m_count->setFocusPolicy(Qt::NoFocus);
    connect(m_count, &QToolButton::clicked, this, runExpand);
    column->addWidget(m_count, 0, Qt::AlignHCenter);

    // The list works because the four signals share one signature; a signal with other parameters
    // needs its own connect. Pinning affects the close label, and the others can change the items
    // or what a drag hands out.
    for (const auto changed : {&ShelfStore::itemsChanged, &ShelfStore::isPinnedChanged, &ShelfStore::resultsChanged,
                               &ShelfStore::phaseChanged})
        connect(&shelf, changed, this, &ShelfCompactView::refresh);
    // Comes last, since refresh() uses the close button, both pages, the stack and the count
    // without checking them.
    refresh();
}

// Follows half a sine wave: 1 at the start, about 1.14 a quarter of the way, 1.2 in the middle and
// back. The ends return exactly 1, as the computed sine of pi isn't quite zero, and values out of
// range count as at rest.
qreal ShelfCompactView::bounceScale(qreal progress)
{
    if (progress <= 0 || progress >= 1)
        return 1;
    return 1 + (kBouncePeak - 1) * std::sin(M_PI * progress);
}

qreal ShelfCompactView::hintSymbolScale() const
{
    // DropHint is local to this source file, so the header knows m_hint only as a QWidget. The
    // cast relies on the constructor putting nothing but a DropHint there.
    return static_cast<const DropHint *>(m_hint)->symbolScale();
}

bool ShelfCompactView::isImageFile(const QString &path)
{
    // The answer depends on the extension only: kept per extension, as a count over a large
    // shelf asks for every file each time the items change.
    static QHash<QString, bool> byExtension;
    // A dot counts only after the last slash: "/x/Photo.PNG" gives "png", while "/a.b/readme" has
    // its dot in a folder name and gives an empty extension. A path with neither gives -1 for both
    // and is empty too.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > slash ? path.mid(dot + 1).toLower() : QString();
    if (const auto known = byExtension.constFind(extension); known != byExtension.cend())
        return *known;
    static const QMimeDatabase types;
    const QMimeType type = types.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    bool image = false;
    // An unknown extension yields the default type and counts as no image. Otherwise the type
    // itself or one it inherits from has to be an image type.
    if (!type.isDefault()) {
        const QStringList ancestors = type.allAncestors();
        image = type.name().startsWith(QLatin1String("image/"))
            || std::any_of(ancestors.begin(), ancestors.end(),
                           [](const QString &name) { return name.startsWith(QLatin1String("image/")); });
    }
    byExtension.insert(extension, image);
    return image;
}

// Tests the kinds in turn and falls back to "Items" for a mix: two files and a link give "3
// Items". Files are called images only if each one is, so a picture beside a PDF gives "2 Files".
// An empty list passes the first tests and would read "0 Images", but refresh() returns before
// asking for it.
QString ShelfCompactView::countLabel(const ShelfItems &items)
{
    const qsizetype n = items.size();
    const auto all = [&items](ShelfItem::Content::Kind kind) {
        return std::all_of(items.begin(), items.end(),
                           [kind](const ShelfItem &item) { return item.content.kind == kind; });
    };
    // The singular text carries its own "1"; the plural gets the number put in front, so 4 and
    // "Links" become "4 Links".
    const auto label = [n](const char *one, const char *many) {
        return n == 1 ? QString::fromUtf8(one) : QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(many);
    };
    if (all(ShelfItem::Content::Kind::file)) {
        const bool images =
            std::all_of(items.begin(), items.end(), [](const ShelfItem &item) { return isImageFile(item.filePath()); });
        return images ? label("1 Image", "Images") : label("1 File", "Files");
    }
    if (all(ShelfItem::Content::Kind::link))
        return label("1 Link", "Links");
    if (all(ShelfItem::Content::Kind::text))
        return label("1 Note", "Notes");
    return label("1 Item", "Items");
}

QString ShelfCompactView::closeLabel() const
{
    // Pinned shelves and the clipboard shelf say "Hide", the others "Close". This chooses only the
    // wording; the click runs the callback given to the constructor.
    if (m_shelf && (m_shelf->isPinned() || m_shelf->kind() == ShelfKind::clipboard()))
        return QStringLiteral("Hide Shelf");
    return QStringLiteral("Close Shelf");
}

// Brings the widgets in line with the shelf and can be called at any time after construction. It
// does nothing once the shelf is gone.
void ShelfCompactView::refresh()
{
    if (!m_shelf)
        return;
    m_close->setToolTip(closeLabel());
    m_close->setAccessibleName(closeLabel());
    const bool empty = m_shelf->isEmpty();
    m_middle->setCurrentWidget(empty ? m_hint : static_cast<QWidget *>(m_pile));
    m_count->setVisible(!empty && !m_noticeShown);
    // The hidden pile is emptied too, so it keeps no cards or URLs of items that have left the
    // shelf.
    if (empty) {
        m_stack->setItems({});
        m_pile->setUrls({});
        return;
    }
    m_stack->setItems(m_shelf->items());
    m_pile->setUrls(m_shelf->dragURLs());
    // The two texts describe what stackClicked() does for each kind of shelf, so they have to
    // change together with it.
    m_pile->setToolTip(m_shelf->kind() == ShelfKind::clipboard()
                           ? QStringLiteral("Click to copy the newest · drag to take everything")
                           : QStringLiteral("Click to see everything · drag to take it all"));
    m_count->setText(countLabel(m_shelf->items()));
    m_count->updateGeometry();
}

void ShelfCompactView::setNoticeShown(bool shown)
{
    // Repeating the same state returns early, so the stack and the URLs aren't set again for
    // nothing.
    if (m_noticeShown == shown)
        return;
    m_noticeShown = shown;
    refresh();
}

void ShelfCompactView::stackClicked()
{
    // On a clipboard shelf a click copies the last item, which is the newest, and doesn't expand.
    // The check for an empty shelf is needed because last() requires an item.
    if (m_shelf && m_shelf->kind() == ShelfKind::clipboard() && !m_shelf->isEmpty()) {
        m_shelf->copy({m_shelf->items().last()});
        return;
    }
    if (m_expand)
        m_expand();
}

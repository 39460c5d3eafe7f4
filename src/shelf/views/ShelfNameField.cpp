/*
 * Shows a shelf's name as a painted button and edits the name, colour and pinning in a popover. A
 * click only sets renaming on the shared ShelfViewState; its renamingChanged signal then runs
 * openEditor or closeEditor. Hiding the popover by a click outside or Escape reports back to the
 * same state, so each way of ending the edit leads through closeEditor, which commits the draft
 * name. Colour and pinning go to the store at once, without waiting for the close.
 */
#include "shelf/views/ShelfNameField.h"

#include "shelf/model/ShelfStore.h"
#include "shelf/views/ShelfStyle.h"
#include "views/design/ShelfColors.h"
#include "views/design/Surface.h"
#include "shelf/views/ShelfViewState.h"
#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kDot = 8;
constexpr int kSpacing = 5;
constexpr int kChevron = 7;
constexpr int kSwatch = 18;
constexpr int kRingGap = 3;
constexpr int kRingWidth = 2;

QImage swatchImage(const QColor &fill, const QColor &ring, bool current, qreal ratio)
{
    // Room for the ring is kept even when none is drawn, so a swatch stays the same size as the
    // current colour changes: 18 + 2 * (3 + 2) = 28.
    const int side = kSwatch + 2 * (kRingGap + kRingWidth);
    // Allocated in device pixels, 56 by 56 at a ratio of 2; setting the ratio afterwards lets the
    // painter work in logical units.
    QImage image(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(kRingGap + kRingWidth, kRingGap + kRingWidth, kSwatch, kSwatch);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    if (current) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ring, kRingWidth));
        // The pen straddles its path, so the path runs half a ring width beyond the gap: 3 + 1 = 4
        // pixels out. The stroke then covers 3 to 5 pixels from the disc and ends exactly at the
        // image's edge.
        const qreal out = kRingGap + kRingWidth / 2.0;
        painter.drawEllipse(circle.adjusted(-out, -out, out, out));
    }
    return image;
}

// The popover: a window of its own that closes on a click outside or Escape, and tells when.
class Popover : public QFrame
{
public:
    Popover(QWidget *owner, std::function<void()> onHide) : QFrame(owner, Qt::Popup), m_onHide(std::move(onHide)) { }

protected:
    void hideEvent(QHideEvent *event) override
    {
        QFrame::hideEvent(event);
        if (m_onHide)
            m_onHide();
    }

private:
    std::function<void()> m_onHide;
};

} // namespace

ShelfNameField::ShelfNameField(ShelfStore &shelf, ShelfViewState &state, ShelfViewServices services, const QFont &font,
                               QWidget *parent)
    : QToolButton(parent), m_shelf(&shelf), m_state(&state), m_services(std::move(services))
{
    setObjectName(QStringLiteral("shelfNameField"));
    setFont(font);
    setToolTip(QStringLiteral("Rename, colour, keep in tray"));
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&shelf, &ShelfStore::nameChanged, this, &ShelfNameField::refresh);
    // Colour matters here as well as the name, because the dot it may add changes the size hint.
    connect(&shelf, &ShelfStore::colorChanged, this, &ShelfNameField::refresh);
    connect(this, &QToolButton::clicked, this, [this] {
        if (m_state)
            m_state->setRenaming(true);
    });
    connect(&state, &ShelfViewState::renamingChanged, this, [this](bool renaming) {
        if (renaming)
            openEditor();
        else
            closeEditor();
    });
    refresh();
}

ShelfNameField::~ShelfNameField()
{
    // The popover's own hide must not reach back into a field being destroyed.
    if (m_popover) {
        QFrame *popover = m_popover;
        // Cleared before the delete, so that a closeEditor reached meanwhile finds no popover and
        // returns.
        m_popover = nullptr;
        delete popover;
    }
}

std::optional<QString> ShelfNameField::committedName(const QString &draft)
{
    // Trimmed before it is cut, so surrounding blanks do not use up the length limit. "  Work  "
    // gives "Work", and a draft of blanks alone gives no name.
    const QString name = draft.trimmed().left(kMaxNameLength);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

bool ShelfNameField::isPrimary() const
{
    // The font passed to the constructor decides the role: from headline size up the name is
    // painted in the full text colour, below that in the secondary one.
    return font().pointSizeF() >= TextStyles::font(TextStyle::headline).pointSizeF();
}

void ShelfNameField::refresh()
{
    if (!m_shelf)
        return;
    setText(m_shelf->displayName());
    setAccessibleName(QStringLiteral("Shelf: ") + m_shelf->displayName());
    // The size hint depends on the text and the dot, so the layout has to ask again; update covers
    // the case where the size stays the same.
    updateGeometry();
    update();
}

QSize ShelfNameField::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int dot = m_shelf && m_shelf->color() != ShelfColor::graphite ? kDot + kSpacing : 0;
    // A name 60 pixels wide takes 13 + 60 + 5 + 7 = 85 with a dot and 72 without one, as a
    // graphite shelf has none. paintEvent subtracts the same parts, so the two must stay in step.
    return {dot + metrics.horizontalAdvance(text()) + kSpacing + kChevron, std::max(metrics.height(), 16)};
}

QSize ShelfNameField::minimumSizeHint() const
{
    // Counts the dot whether or not it shows, plus 10 pixels of name: 8 + 10 + 7 + 10 = 35. The
    // layout may shrink the field to this, and painting then elides the name.
    return {kDot + 2 * kSpacing + kChevron + 10, sizeHint().height()};
}

void ShelfNameField::paintEvent(QPaintEvent *)
{
    if (!m_shelf)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor secondary = ShelfStyle::secondaryText();
    const QColor nameColor = isPrimary() ? palette().color(QPalette::WindowText) : secondary;
    const QFontMetrics metrics(font());
    const bool showsDot = m_shelf->color() != ShelfColor::graphite;
    const int dotRoom = showsDot ? kDot + kSpacing : 0;
    const int room = std::max(0, width() - dotRoom - kSpacing - kChevron);
    // Measured as the size hint measures it: eliding measures a little wider, and would cut a name
    // that was given exactly its own width.
    const QString name =
        metrics.horizontalAdvance(text()) <= room ? text() : metrics.elidedText(text(), Qt::ElideRight, room);
    const int rowWidth = dotRoom + metrics.horizontalAdvance(name) + kSpacing + kChevron;
    // Dot, name and chevron are centred as one row. A field narrower than the row starts it at the
    // left edge instead of at a negative position.
    int x = std::max(0, (width() - rowWidth) / 2);
    const int middle = height() / 2;
    if (showsDot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ShelfColors::systemColor(m_shelf->color(), true));
        painter.drawEllipse(QRectF(x, middle - kDot / 2.0, kDot, kDot));
        x += dotRoom;
    }
    painter.setPen(nameColor);
    painter.drawText(QRect(x, 0, metrics.horizontalAdvance(name), height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    x += metrics.horizontalAdvance(name) + kSpacing;
    QColor tertiary = palette().color(QPalette::WindowText);
    tertiary.setAlphaF(0.3);
    painter.drawPixmap(x, middle - kChevron / 2, Symbol::pixmap(QStringLiteral("chevron.down"), kChevron, tertiary));
}

void ShelfNameField::openEditor()
{
    // Both faces of a shelf have a name field on the one shared state: the one on screen edits.
    if (m_popover || !m_shelf || !isVisible())
        return;
    // The closures below can run while the field is going away, so they test this guarded pointer
    // before using it.
    const QPointer<ShelfNameField> self(this);
    auto *popover = new Popover(this, [self] {
        // Closed by a click outside, Escape or Return: the editing ends.
        if (self && self->m_state)
            self->m_state->setRenaming(false);
    });
    popover->setObjectName(QStringLiteral("shelfNamePopover"));
    popover->setPalette(Surface::darkPanel(palette()));
    popover->setAutoFillBackground(true);
    popover->setFixedWidth(kEditorWidth);
    auto *column = new QVBoxLayout(popover);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);

    auto *editor = new QLineEdit(popover);
    editor->setObjectName(QStringLiteral("shelfNameEditor"));
    editor->setPlaceholderText(QStringLiteral("Shelf name"));
    editor->setText(m_shelf->displayName());
    connect(editor, &QLineEdit::returnPressed, this, [self] {
        if (self && self->m_state)
            self->m_state->setRenaming(false);
    });
    column->addWidget(editor);
    m_editor = editor;

    auto *swatches = new QHBoxLayout;
    swatches->setSpacing(6);
    for (const ShelfColor color : allCases<ShelfColor>()) {
        auto *swatch = new QToolButton(popover);
        swatch->setObjectName(QStringLiteral("swatch-") + caseName(color));
        swatch->setToolTip(title(color));
        swatch->setAccessibleName(title(color));
        swatch->setAutoRaise(true);
        swatch->setFocusPolicy(Qt::NoFocus);
        // Run once now and again on each colour change, for all swatches, so that the ring leaves
        // the old colour and appears on the new one. The swatch is the connection's context, which
        // ends it along with the popover.
        const auto paint = [swatch, color, self] {
            if (!self || !self->m_shelf)
                return;
            const qreal ratio = swatch->devicePixelRatioF();
            const QImage image =
                swatchImage(ShelfColors::systemColor(color, true), swatch->palette().color(QPalette::WindowText),
                            self->m_shelf->color() == color, ratio);
            swatch->setIcon(QIcon(QPixmap::fromImage(image)));
            // The image's size is in device pixels; dividing by the ratio gives the logical 28 by
            // 28, so the icon is not scaled.
            swatch->setIconSize(image.size() / ratio);
        };
        paint();
        connect(m_shelf, &ShelfStore::colorChanged, swatch, paint);
        connect(swatch, &QToolButton::clicked, this, [self, color] {
            if (self && self->m_shelf)
                self->m_shelf->setColor(color);
        });
        swatches->addWidget(swatch);
    }
    swatches->addStretch(1);
    column->addLayout(swatches);

    if (m_shelf->kind() != ShelfKind::clipboard()) {
        auto *pin = new QCheckBox(QStringLiteral("Keep in Tray"), popover);
        pin->setObjectName(QStringLiteral("keepInTray"));
        // Set before the signal is connected, so showing the present state does not write it back
        // to the store.
        pin->setChecked(m_shelf->isPinned());
        connect(pin, &QCheckBox::toggled, this, [self](bool pinned) {
            if (!self || !self->m_shelf)
                return;
            self->m_shelf->setPinned(pinned);
            // Called after the store has changed, so that the callback finds the new pinned state.
            if (self->m_services.refreshPinned)
                self->m_services.refreshPinned();
        });
        column->addWidget(pin);
    }

    m_popover = popover;
    // The width must be final before the move, which centres by it: under a button centred at x
    // 500, a popover 200 wide starts at 400.
    popover->adjustSize();
    // Hangs from the button's bottom edge, centred under it.
    const QPoint below = mapToGlobal(QPoint(width() / 2, height()));
    popover->move(below.x() - popover->width() / 2, below.y() + 4);
    popover->show();
    editor->selectAll();
    // Focus goes to the field on the next turn, once the popover is up.
    QTimer::singleShot(0, editor, [editor] { editor->setFocus(Qt::PopupFocusReason); });
}

void ShelfNameField::closeEditor()
{
    if (!m_popover)
        return;
    // Must come before the popover is let go, since the draft is read from the line edit that
    // belongs to it.
    commit();
    QFrame *popover = m_popover;
    // Cleared before the hide, whose handler sets renaming to false again: a nested closeEditor
    // then returns at the top and cannot commit twice.
    m_popover = nullptr;
    popover->hide();
    // Deletion waits for the event loop because the call may come from the popover's own hide
    // event or its editor's Return signal, with those objects still in use further up the stack.
    popover->deleteLater();
}

void ShelfNameField::commit()
{
    if (!m_shelf || !m_editor)
        return;
    // A draft without a usable name is dropped and the shelf keeps the one it has.
    if (const std::optional<QString> name = committedName(m_editor->text()))
        m_shelf->setName(*name);
}

/*
 * Holds the root panel of a shelf: two faces in a stacked layout, with a drop overlay, a notice
 * capsule and a border stacked over them as siblings. An outside drag sets the shared state's
 * targeted flag and brings in the overlay, whose tile frames then decide what a drop runs. Signals
 * from the shelf drive the notice and the alert, which read their current value from the shelf
 * again on each refresh. The notice reserves its room through the root's bottom margin, which
 * shortens the faces but not the overlay or the border. Motions run on the services' clock, and
 * without a clock each change takes its end state at once. The stacking order has to be restored
 * after each switch of face and each entrance of the overlay.
 */
#include "shelf/views/ShelfRootView.h"

#include "platform/core/Logging.h"
#include "shelf/model/ShelfDrag.h"
#include "shelf/model/ShelfStore.h"
#include "shelf/recipes/ShelfRecipeActions.h"
#include "shelf/recipes/ShelfRecipeStore.h"
#include "shelf/views/InstantActionsOverlay.h"
#include "shelf/views/ShelfCompactView.h"
#include "shelf/views/ShelfStyle.h"
#include "views/design/ShelfColors.h"
#include "views/design/Surface.h"
#include "shelf/views/ShelfView.h"
#include "shelf/views/ShelfViewState.h"
#include "views/common/ClockAnimation.h"
#include "views/common/MotionSettings.h"
#include "views/common/OneElementAccessible.h"
#include "views/design/ShortcutText.h"
#include "views/design/TextStyle.h"

#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedLayout>
#include <QTextLayout>

namespace {

// The spring with which a drag from outside lights the panel up.
MotionCurve targetingSpring()
{
    return MotionCurve::spring(0.25, 0.8);
}

// The spring of every change of the notice.
MotionCurve noticeSpring()
{
    return MotionCurve::spring(0.3, 0.8);
}

// The face shown before a switch, as a picture fading out over the new face.
class FaceCover : public QWidget
{
public:
    FaceCover(QPixmap picture, QWidget *parent) : QWidget(parent), m_picture(std::move(picture))
    {
        setObjectName(QStringLiteral("faceCover"));
        // Clicks during the fade reach the new face underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // A grabbed picture counts physical pixels: 600 x 400 at a ratio of 2 has to cover 300 x
        // 200 here.
        setGeometry(QRect(QPoint(), m_picture.deviceIndependentSize().toSize()));
    }

    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(std::clamp(m_opacity, 0.0, 1.0));
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
    qreal m_opacity = 1;
};

// The border, drawn over everything inside the card and never taking the pointer.
class CardBorder : public QWidget
{
public:
    explicit CardBorder(ShelfRootView *root) : QWidget(root), m_root(root)
    {
        setObjectName(QStringLiteral("shelfBorder"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Part way between its look at rest and its targeted look while that changes.
        const ShelfColor color = m_root->shelf() ? m_root->shelf()->color() : ShelfColor::graphite;
        // A spring can swing past its target, so the look is held within 0 and 1 before widths and
        // colours are mixed.
        const qreal look = std::clamp(m_root->targetedLook(), 0.0, 1.0);
        const qreal width = MotionCurve::between(ShelfRootView::borderWidth(color, false), ShelfRootView::borderWidth(color, true),
                                    look);
        const QColor stroke = Surface::mix(ShelfRootView::borderColor(color, false, palette()),
                                    ShelfRootView::borderColor(color, true, palette()), look);
        // Stroked inside the card's shape.
        const QRectF inside = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        const qreal radius = ShelfStyle::corner - width / 2;
        painter.setPen(QPen(stroke, width));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inside, radius, radius);
    }

private:
    // Also the parent, which deletes this widget, so the plain pointer doesn't outlive its target.
    ShelfRootView *m_root;
};

// The notice's capsule: the accent colour behind the text and the "Undo" link.
class NoticeCapsule : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Highlight));
        const QRectF capsule = QRectF(rect());
        // A radius of half the height makes both ends full half circles at whatever height the
        // text needs.
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    }
};

// Qt gives a drag a source only when it started in this same application. The format alone isn't
// enough, as another process could offer it too.
bool isInternalDrag(const QDropEvent &event)
{
    return event.source() != nullptr && event.mimeData() && event.mimeData()->hasFormat(ShelfDrag::type());
}

} // namespace

// The children are created from back to front: compact face, overlay, notice, border. The expanded
// face is built on first use in toggle(), which then has to restore this order.
ShelfRootView::ShelfRootView(ShelfStore &shelf, ShelfViewServices services, std::function<void()> close,
                             std::function<void(bool)> setExpanded, QWidget *parent)
    : QWidget(parent), m_shelf(&shelf), m_services(std::move(services)), m_close(std::move(close)),
      m_setExpanded(std::move(setExpanded)), m_state(new ShelfViewState(this)), m_isInternal(isInternalDrag)
{
    setObjectName(QStringLiteral("shelfRootView"));
    // Shelves are dark whatever the desktop's appearance.
    setPalette(Surface::darkPanel(palette()));
    setAcceptDrops(true);
    // Nothing is painted outside the rounded card, so its corners have to stay see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    // Reads the member, because the parameter has already been moved from. With no clock the three
    // motions stay null, and the methods that use them test for that.
    if (m_services.clock) {
        m_overlayMotion = std::make_unique<ClockAnimation>(*m_services.clock);
        m_noticeMotion = std::make_unique<ClockAnimation>(*m_services.clock);
        m_faceMotion = std::make_unique<ClockAnimation>(*m_services.clock);
    }

    m_faces = new QStackedLayout(this);
    m_faces->setContentsMargins(0, 0, 0, 0);
    // The callbacks kept by the child views hold this guarded pointer, so a late call finds null
    // instead of a destroyed root.
    const QPointer<ShelfRootView> self(this);
    m_compact = new ShelfCompactView(
        shelf, *m_state, m_services,
        [self] {
            if (self && self->m_close)
                self->m_close();
        },
        [self] {
            if (self)
                self->toggle(true);
        },
        this);
    m_faces->addWidget(m_compact);

    m_overlay = new InstantActionsOverlay(m_services.clock, this);
    m_overlay->hide();

    m_notice = new NoticeCapsule(this);
    m_notice->setObjectName(QStringLiteral("noticeCapsule"));
    OneElementAccessible::mark(m_notice);
    auto *row = new QHBoxLayout(m_notice);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(8);
    const QFont font = TextStyles::font(TextStyle::caption, QFont::DemiBold);
    m_noticeText = new QLabel(m_notice);
    m_noticeText->setObjectName(QStringLiteral("noticeText"));
    m_noticeText->setFont(font);
    m_noticeText->setAlignment(Qt::AlignCenter);
    row->addWidget(m_noticeText);
    m_undo = new QPushButton(QStringLiteral("Undo"), m_notice);
    m_undo->setObjectName(QStringLiteral("undoButton"));
    m_undo->setFlat(true);
    QFont underlined = font;
    underlined.setUnderline(true);
    m_undo->setFont(underlined);
    m_undo->setCursor(Qt::PointingHandCursor);
    // Clicking the link leaves the keyboard focus where it was.
    m_undo->setFocusPolicy(Qt::NoFocus);
    m_undo->setToolTip(QStringLiteral("Put it back (%1)").arg(shortcutText(QKeySequence(Qt::CTRL | Qt::Key_Z))));
    // A link in the capsule's text colour: white, as every panel is dark.
    m_undo->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 0; background: transparent; color: #ffffff; }"));
    connect(m_undo, &QPushButton::clicked, this, [self] {
        if (self && self->m_shelf)
            self->m_shelf->undoRemove();
    });
    row->addWidget(m_undo);
    m_notice->hide();

    m_border = new CardBorder(this);

    connect(&shelf, &ShelfStore::noticeChanged, this, &ShelfRootView::refreshNotice);
    // Whether "Undo" is shown depends on the last removal, which can change while the notice's
    // text stays the same.
    connect(&shelf, &ShelfStore::lastRemovedChanged, this, &ShelfRootView::refreshNotice);
    connect(&shelf, &ShelfStore::errorMessageChanged, this, &ShelfRootView::refreshAlert);
    connect(&shelf, &ShelfStore::colorChanged, m_border, qOverload<>(&QWidget::update));
    if (m_services.recipes) {
        connect(&m_services.recipes->recipes(), &ShelfRecipeStore::recipesChanged, this,
                &ShelfRootView::refreshOverlay);
    }
    // The shelf may already carry a notice or an error from before this view existed, and no
    // signal would announce those.
    refreshNotice();
    refreshAlert();
}

ShelfRootView::~ShelfRootView() = default;

ShelfStore *ShelfRootView::shelf() const
{
    return m_shelf.data();
}

QMessageBox *ShelfRootView::alert() const
{
    return m_alert.data();
}

// Switches between the faces. The controller's callback runs on each call, even when the face
// already matches; the rest runs only on a change. The old face has to be pictured before the
// stack hides it.
void ShelfRootView::toggle(bool expanded)
{
    // The panel starts resizing before the content changes.
    if (m_setExpanded)
        m_setExpanded(expanded);
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    coverFace(m_faces->currentWidget());
    if (expanded && !m_expandedView && m_shelf) {
        const QPointer<ShelfRootView> self(this);
        m_expandedView = new ShelfView(*m_shelf, *m_state, m_services, [self] {
            if (self)
                self->toggle(false);
        });
        // The panel's size is the controller's: neither face may hold it at its own minimum
        // (a stack keeps the largest minimum of its pages, shown or not).
        m_expandedView->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        m_faces->addWidget(m_expandedView);
    }
    // The stacked layout raises the page it switches to, which would bury the other siblings. They
    // are raised again from the back to the front, so the border ends on top.
    m_faces->setCurrentWidget(expanded ? static_cast<QWidget *>(m_expandedView) : m_compact);
    if (m_faceCover)
        m_faceCover->raise();
    m_overlay->raise();
    m_notice->raise();
    m_border->raise();
    // The number of recipes offered depends on the face, so this has to follow the change of
    // m_expanded.
    refreshOverlay();
}

QColor ShelfRootView::borderColor(ShelfColor color, bool targeted, const QPalette &palette)
{
    if (targeted)
        return palette.color(QPalette::Highlight);
    // White with an alpha of int(255 * 0.12) = 30.
    if (color == ShelfColor::graphite)
        return QColor(255, 255, 255, int(255 * 0.12));
    QColor shelfColor = ShelfColors::systemColor(color, true);
    shelfColor.setAlphaF(0.75f);
    return shelfColor;
}

qreal ShelfRootView::borderWidth(ShelfColor color, bool targeted)
{
    if (targeted)
        return 2.5;
    return color == ShelfColor::graphite ? 1.0 : 1.5;
}

// Gives the look for the current targeted flag, that is, where a running change will end. The
// painted border follows targetedLook() instead and can be part way there.
QColor ShelfRootView::borderColor() const
{
    return borderColor(m_shelf ? m_shelf->color() : ShelfColor::graphite, m_state->isTargeted(), palette());
}

qreal ShelfRootView::borderWidth() const
{
    return borderWidth(m_shelf ? m_shelf->color() : ShelfColor::graphite, m_state->isTargeted());
}

// The frames in this widget's coordinates, the same as a drop event's position. Empty unless a
// drag is targeted and the overlay is showing, so hit() finds nothing at other times.
QHash<DropTarget, QRect> ShelfRootView::tileFrames() const
{
    // An overlay still fading out takes no drop.
    if (!m_state->isTargeted() || !m_overlay->isVisible())
        return {};
    return m_overlay->tileFrames(this);
}

// The first frame holding the point wins, and a hash has no fixed order, so the result is well
// defined only while the tiles don't overlap.
std::optional<DropTarget> ShelfRootView::hit(const QPointF &point) const
{
    const QHash<DropTarget, QRect> frames = tileFrames();
    for (auto it = frames.begin(); it != frames.end(); ++it) {
        if (QRectF(it.value()).contains(point))
            return it.key();
    }
    return std::nullopt;
}

// Carries out a drop. An action goes to the shelf with the raw providers. A recipe needs items:
// they are read once, added to the shelf, and the same list is handed to the recipe, so it works
// on what has just been added.
void ShelfRootView::perform(const DropTarget &target, const QList<ItemProvider> &providers)
{
    if (!m_shelf)
        return;
    if (target.kind == DropTarget::Kind::action) {
        m_shelf->runInstant(target.action, providers);
        return;
    }
    if (!m_services.recipes)
        return;
    // A copy of the list, so the iterator found below stays valid while the shelf and the recipe
    // run.
    const QList<ShelfRecipe> recipes = m_services.recipes->recipes().recipes();
    const auto found = std::find_if(recipes.begin(), recipes.end(),
                                    [&target](const ShelfRecipe &recipe) { return recipe.id == target.recipeID; });
    // A recipe deleted during the drag: nothing happens.
    if (found == recipes.end())
        return;
    const QList<ShelfItem> items = ShelfStore::items(providers);
    if (items.isEmpty()) {
        m_shelf->showNotice(QStringLiteral("Couldn\u2019t read what was dropped"));
        return;
    }
    m_shelf->add(items);
    m_services.recipes->run(*found, *m_shelf, items);
}

void ShelfRootView::setHovered(const std::optional<DropTarget> &hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    m_overlay->setHovered(hovered);
}

// Turns the targeted look on or off. The flag changes at once, while the overlay and the border
// move from where they are now, so reversing half way doesn't jump. For example, a drag leaving
// when the overlay is at opacity 0.4 fades it from 0.4 to 0.
void ShelfRootView::setTargeted(bool targeted, const MotionCurve &curve)
{
    m_state->setTargeted(targeted);
    const bool reduced = MotionSettings::reduced();
    // Coming in from nothing, the overlay starts transparent and (unless motion is reduced)
    // shrunk; it goes from wherever it is painted now.
    const bool shown = m_overlay->isVisible();
    const qreal fromOpacity = shown ? m_overlay->entranceOpacity() : 0.0;
    // With reduced motion both ends of the scale are 1, which leaves a plain fade.
    const qreal fromScale = reduced ? 1.0 : shown ? m_overlay->entranceScale() : kOverlayEntranceScale;
    const qreal toScale = reduced || targeted ? 1.0 : kOverlayEntranceScale;
    const qreal fromLook = m_targetedLook;
    const qreal to = targeted ? 1.0 : 0.0;
    // The overlay is filled, sized and laid out here rather than at the next pass of the event
    // loop, because the drag handlers ask for tile frames right after this call.
    if (targeted) {
        refreshOverlay();
        m_overlay->setGeometry(rect());
        m_overlay->setEntrance(fromOpacity, fromScale);
        m_overlay->show();
        m_overlay->raise();
        m_notice->raise();
        m_border->raise();
        if (m_overlay->layout())
            m_overlay->layout()->activate();
    }
    const auto step = [this, fromOpacity, fromScale, toScale, fromLook, to](qreal progress) {
        // A spring may overshoot: the opacity is capped at 1, while the scale may pass its target
        // for a moment. The border limits its own look when painting.
        m_overlay->setEntrance(std::min(1.0, MotionCurve::between(fromOpacity, to, progress)),
                               MotionCurve::between(fromScale, toScale, progress));
        m_targetedLook = MotionCurve::between(fromLook, to, progress);
        m_border->update();
    };
    // The overlay stays visible through its exit and is hidden at the end, with its look set back
    // to full.
    const auto done = [this, targeted] {
        if (targeted)
            return;
        m_overlay->hide();
        m_overlay->setEntrance(1, 1);
    };
    if (!m_overlayMotion || curve.isInstant()) {
        // A motion still running would go on to overwrite the end state set below.
        if (m_overlayMotion)
            m_overlayMotion->stop();
        step(1);
        done();
        return;
    }
    m_overlayMotion->start(reduced ? MotionCurve::reducedFade() : curve, step, done);
}

void ShelfRootView::refreshOverlay()
{
    QList<ShelfRecipe> recipes;
    // Takes at most the face's limit from the front of the list; a shorter list is taken whole.
    if (m_services.recipes)
        recipes = m_services.recipes->recipes().recipes().mid(0, m_expanded ? kExpandedRecipes : kCompactRecipes);
    m_overlay->setRecipes(recipes);
}

// Brings the capsule in line with the shelf's notice. A new text while the capsule is staying just
// replaces the old one, and a new text while it is leaving turns it round. A repeated call with no
// notice doesn't restart the exit.
void ShelfRootView::refreshNotice()
{
    const std::optional<QString> notice = m_shelf ? m_shelf->notice() : std::nullopt;
    if (!notice) {
        // Asks isHidden() rather than isVisible(), which would be false for a shown capsule as
        // long as the panel itself isn't on screen.
        if (m_notice->isHidden() || m_noticeLeaving)
            return;
        // The capsule keeps its text while it goes; the faces get their room back after.
        m_noticeLeaving = true;
        moveNotice(false, [this] {
            m_noticeLeaving = false;
            m_notice->hide();
            placeNotice();
        });
        return;
    }
    const bool entering = m_notice->isHidden() || m_noticeLeaving;
    m_noticeLeaving = false;
    m_fullNotice = *notice;
    m_notice->setAccessibleName(m_fullNotice);
    m_undo->setVisible(m_shelf->canUndoRemove());
    m_notice->show();
    m_notice->raise();
    m_border->raise();
    // Has to come before the motion, which takes its starting offset from the capsule's height.
    placeNotice();
    if (entering)
        moveNotice(true, {});
}

// Slides and fades the capsule in or out, then calls done if there is one. An entrance that
// interrupts a running motion continues from the current opacity and offset instead of starting
// again.
void ShelfRootView::moveNotice(bool in, std::function<void()> done)
{
    const bool reduced = MotionSettings::reduced();
    // Entering from nothing, the capsule starts just below the panel's bottom edge.
    const int below = m_notice->height() + kNoticeInset;
    const bool fromNothing = in && (!m_noticeMotion || !m_noticeMotion->isRunning());
    const qreal fromOpacity = fromNothing ? 0.0 : m_noticeOpacity;
    const int fromOffset = fromNothing ? (reduced ? 0 : below) : m_noticeOffset;
    const qreal toOpacity = in ? 1.0 : 0.0;
    // Leaving with reduced motion keeps the current offset, so the capsule fades in place.
    const int toOffset = in || reduced ? (in ? 0 : fromOffset) : below;
    const auto step = [this, fromOpacity, fromOffset, toOpacity, toOffset](qreal progress) {
        setNoticeLook(std::clamp(MotionCurve::between(fromOpacity, toOpacity, progress), 0.0, 1.0),
                      qRound(MotionCurve::between(fromOffset, toOffset, progress)));
    };
    // Both directions end at full opacity and no offset. For an exit, done hides the capsule
    // within the same call, so it isn't painted at full strength in between.
    const auto finish = [this, done = std::move(done)] {
        setNoticeLook(1, 0);
        if (done)
            done();
    };
    if (!m_noticeMotion) {
        finish();
        return;
    }
    m_noticeMotion->start(reduced ? MotionCurve::reducedFade() : noticeSpring(), step, finish);
}

// Stores the look as well as applying it: placeNotice() needs the offset when the panel is resized
// mid-motion, and an interrupting motion starts from both values.
void ShelfRootView::setNoticeLook(qreal opacity, int offset)
{
    m_noticeOpacity = opacity;
    m_noticeOffset = offset;
    // The capsule fades through an effect only while it moves: at rest it paints as it is.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_notice->graphicsEffect());
    if (opacity >= 1) {
        if (effect)
            m_notice->setGraphicsEffect(nullptr);
    } else {
        if (!effect) {
            effect = new QGraphicsOpacityEffect(m_notice);
            m_notice->setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity);
    }
    if (!m_notice->isHidden())
        m_notice->move(m_notice->x(), height() - kNoticeInset - m_notice->height() + offset);
}

// Takes a picture of the given face and fades it out over whatever the stack shows next. It does
// nothing without a clock or while the panel isn't on screen, and the faces then switch without a
// fade.
void ShelfRootView::coverFace(QWidget *face)
{
    if (!m_faceMotion || !face || !isVisible())
        return;
    // A quick second switch drops the earlier cover, so at most one lies over the faces.
    if (m_faceCover) {
        m_faceMotion->stop();
        delete m_faceCover;
        m_faceCover = nullptr;
    }
    auto *cover = new FaceCover(face->grab(), this);
    m_faceCover = cover;
    cover->show();
    const QPointer<FaceCover> alive(cover);
    // A fade is no movement: reduced motion keeps it.
    m_faceMotion->start(
        MotionCurve::easeInOut(kFaceFade),
        [alive](qreal progress) {
            if (alive)
                alive->setOpacity(1 - progress);
        },
        [this, alive] {
            // The member is cleared only if it still names this cover, so the end of an old fade
            // can't drop a newer one.
            if (alive && m_faceCover == alive) {
                m_faceCover = nullptr;
                alive->deleteLater();
            }
        });
}

// Fits the text, places the capsule centred at the bottom and reserves its room. It runs again on
// each resize, since the wrapping depends on the width. While the capsule is hidden it gives the
// room back.
void ShelfRootView::placeNotice()
{
    auto *row = qobject_cast<QBoxLayout *>(m_notice->layout());
    if (!row)
        return;
    if (m_notice->isHidden()) {
        m_compact->setNoticeShown(false);
        setContentsMargins(0, 0, 0, 0);
        return;
    }
    // The capsule is as wide as the panel allows; its text wraps, and what doesn't fit is cut
    // short and shown whole in the tool tip.
    const int widest = std::max(0, width() - 2 * kNoticeInset);
    const QMargins padding = row->contentsMargins();
    int textRoom = widest - padding.left() - padding.right();
    // The link takes its own width and the gap before it, and neither when it is hidden.
    if (!m_undo->isHidden())
        textRoom -= m_undo->sizeHint().width() + row->spacing();
    bool cut = false;
    // The width is at least 1, since a very narrow panel could leave zero or less. The line breaks
    // are written into the text, so the label doesn't have to wrap by itself.
    m_noticeText->setText(fittedNotice(m_fullNotice, m_noticeText->font(), std::max(textRoom, 1), kNoticeLines, &cut));
    m_noticeText->setToolTip(cut ? m_fullNotice : QString());
    // Makes the size hint count the new text rather than the previous one.
    row->activate();
    QSize size = m_notice->sizeHint();
    size.setWidth(std::min(size.width(), widest));
    // The offset is included so that a resize during a motion doesn't snap the capsule to its
    // resting place.
    m_notice->setGeometry((width() - size.width()) / 2, height() - kNoticeInset - size.height() + m_noticeOffset,
                          size.width(), size.height());
    // The faces are laid out above the notice: the compact card gives up its count's row, the
    // expanded view's grid gets shorter.
    m_compact->setNoticeShown(true);
    // The stack lays its faces out within these margins, whereas the overlay and the border use
    // the full rectangle.
    setContentsMargins(0, 0, 0, size.height() + kNoticeInset);
}

int ShelfRootView::noticeBand() const
{
    return contentsMargins().bottom();
}

// Breaks the text into lines no wider than the width and joins the first maxLines of them with
// line breaks. Sets cut, if given, when there were more. A text of three lines with a limit of two
// gives its first line whole, then everything from the second line on, shortened with an ellipsis.
QString ShelfRootView::fittedNotice(const QString &text, const QFont &font, int width, int maxLines, bool *cut)
{
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaks inside a word when it is wider than the line, such as a long file name.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<std::pair<int, int>> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    if (cut)
        *cut = lines.size() > maxLines;
    QStringList shown;
    for (qsizetype i = 0; i < lines.size() && i < maxLines; ++i) {
        const bool last = i == maxLines - 1 && lines.size() > maxLines;
        // The last line takes all the remaining text. The wrapped line by itself already fits the
        // width and would get no ellipsis to show that more follows.
        const QString line = last ? text.mid(lines[i].first) : text.mid(lines[i].first, lines[i].second);
        shown.append(last ? QFontMetrics(font).elidedText(line.trimmed(), Qt::ElideRight, width) : line.trimmed());
    }
    return shown.join(QLatin1Char('\n'));
}

// Keeps at most one alert, matching the shelf's error: opened for a first message, given the new
// text for a later one, closed when the error is cleared.
void ShelfRootView::refreshAlert()
{
    const std::optional<QString> message = m_shelf ? m_shelf->errorMessage() : std::nullopt;
    if (!message) {
        if (m_alert) {
            QMessageBox *alert = m_alert;
            // Cleared before close(), which emits finished: the handler below then sees that the
            // alert is no longer current and leaves its deletion to this branch.
            m_alert = nullptr;
            alert->close();
            alert->deleteLater();
        }
        return;
    }
    if (m_alert) {
        m_alert->setText(*message);
        return;
    }
    auto *alert = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Shelf"), *message, QMessageBox::Ok, this);
    alert->setObjectName(QStringLiteral("shelfAlert"));
    alert->setEscapeButton(QMessageBox::Ok);
    m_alert = alert;
    const QPointer<ShelfRootView> self(this);
    // However it is dismissed, the error is cleared so that the alert doesn't come back.
    connect(alert, &QDialog::finished, this, [self, alert] {
        if (!self)
            return;
        if (self->m_alert == alert) {
            self->m_alert = nullptr;
            alert->deleteLater();
        }
        // This can lead straight back into refreshAlert(), which finds neither a message nor an
        // alert and returns.
        if (self->m_shelf)
            self->m_shelf->setErrorMessage(std::nullopt);
    });
    // Doesn't block: the alert is modal to its window, and the result arrives through finished.
    alert->open();
}

void ShelfRootView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF card = QRectF(rect());
    // Black at 35 % under the material, a 92 % fill of the window colour.
    painter.setBrush(QColor(0, 0, 0, int(255 * 0.35)));
    painter.drawRoundedRect(card, ShelfStyle::corner, ShelfStyle::corner);
    QColor material = palette().color(QPalette::Window);
    material.setAlphaF(0.92f);
    painter.setBrush(material);
    painter.drawRoundedRect(card, ShelfStyle::corner, ShelfStyle::corner);
}

void ShelfRootView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_overlay->setGeometry(rect());
    m_border->setGeometry(rect());
    placeNotice();
}

// Tells whether the data has a kind the shelf takes; the drag's own format counts too, so that
// internal drags pass.
bool ShelfRootView::accepts(const QDropEvent &event) const
{
    const QMimeData *data = event.mimeData();
    return data && (data->hasUrls() || data->hasText() || data->hasImage() || data->hasFormat(ShelfDrag::type()));
}

void ShelfRootView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!accepts(*event)) {
        event->ignore();
        return;
    }
    const bool internal = m_isInternal(*event);
    qCDebug(lcShelf, "drop entered, internal=%d", int(internal));
    if (internal) {
        // The action is set first and then kept by accept(); acceptProposedAction() would put the
        // proposed one back.
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    // Targeting has to come before the hit test, which finds no tiles until the overlay is up.
    setTargeted(true, targetingSpring());
    setHovered(hit(event->position()));
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void ShelfRootView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!accepts(*event)) {
        event->ignore();
        return;
    }
    if (m_isInternal(*event)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    // The flag may have been cleared while the drag stayed over the panel; the next move brings
    // the overlay back.
    if (!m_state->isTargeted())
        setTargeted(true, targetingSpring());
    // Haptic feedback on reaching a tile has no counterpart here.
    setHovered(hit(event->position()));
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// Internal drags leave through here too. With the overlay hidden, its fade then runs from 0 to 0
// and nothing shows.
void ShelfRootView::dragLeaveEvent(QDragLeaveEvent *event)
{
    setHovered(std::nullopt);
    setTargeted(false, MotionCurve::easeOut(kOverlayExit));
    event->accept();
}

void ShelfRootView::dropEvent(QDropEvent *event)
{
    if (!accepts(*event) || !m_shelf) {
        event->ignore();
        return;
    }
    if (m_isInternal(*event)) {
        // The item tiles reorder on their own; the drag only ends here.
        m_shelf->setDraggingItemID(std::nullopt);
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    // The tile is looked up before targeting ends, since afterwards no tile would be found. A drop
    // beside the tiles counts as a plain add.
    const DropTarget target = hit(event->position()).value_or(DropTarget::forAction(InstantAction::add));
    qCDebug(lcShelf, "drop performed on %s at %f,%f", qPrintable(target.description()), event->position().x(),
            event->position().y());
    const QList<ItemProvider> providers = ItemProvider::fromDrop(*event->mimeData());
    // The overlay goes at once: what was dropped shows without waiting for it.
    setHovered(std::nullopt);
    setTargeted(false, MotionCurve::instant());
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Comes last, when the overlay is already gone, so a notice or alert raised by the action
    // isn't covered by it.
    perform(target, providers);
}

#pragma once

#include "domain/ShelfColor.h"
#include "shelf/model/ItemProvider.h"
#include "shelf/views/DropTarget.h"
#include "shelf/views/ShelfViewServices.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ClockAnimation;
class InstantActionsOverlay;
class MotionCurve;
class QDropEvent;
class QFont;
class QLabel;
class QMessageBox;
class QPushButton;
class QStackedLayout;
class ShelfCompactView;
class ShelfStore;
class ShelfView;
class ShelfViewState;

// The whole content of one shelf panel. It shows the compact card or the expanded view (asking
// the controller to resize the panel first), paints the dark rounded card with a border in the
// shelf's colour, shows the shelf's notice in a capsule at the bottom (with "Undo" while the
// last removal can be put back; the content makes room for it, so that the notice covers none of
// its controls) and its error in an alert titled "Shelf", and is the panel's only drop target:
// while a drag from another application hovers over it, it lays the instant actions over the
// content, and a drop runs the tile under the pointer (an action or a recipe) or else adds what
// was dropped. Drags of the shelf's own items pass through.
//
// Its changes move on the clock of the services (at once without one): the overlay comes in
// faded and shrunk to 96 % with a spring (0.25 s, 0.8) and goes with an ease-out of 0.15 s
// (a drop takes it away at once); the notice rises from the bottom edge and fades in, and goes
// the same way, with a spring (0.3 s, 0.8); the faces cross-fade over 0.2 s (ease-in-out) while
// the panel resizes. With reduced motion nothing moves or scales: the overlay and the notice
// only fade. The state (targeted, hovered, expanded, the notice) changes at once; only what is
// painted follows.
class ShelfRootView : public QWidget
{
    Q_OBJECT

public:
    // Whether a drag is one of the shelf's own item drags.
    using InternalDragTest = std::function<bool(const QDropEvent &event)>;

    static constexpr int kCompactRecipes = 2;
    static constexpr int kExpandedRecipes = 4;
    static constexpr int kNoticeInset = 8;
    // A notice wraps onto at most this many lines; a longer one is cut short with an ellipsis
    // and shows in full in its tool tip.
    static constexpr int kNoticeLines = 2;
    // The overlay's size, relative to the panel, as it starts to come in and as it has gone.
    static constexpr qreal kOverlayEntranceScale = 0.96;
    static constexpr std::chrono::milliseconds kOverlayExit{150};
    static constexpr std::chrono::milliseconds kFaceFade{200};

    // `text` broken into at most `maxLines` lines (joined by line feeds) no wider than `width`
    // in `font`, the last one elided when the text doesn't fit (`cut` tells whether it was).
    static QString fittedNotice(const QString &text, const QFont &font, int width, int maxLines, bool *cut = nullptr);

    // `close` closes (or hides) the shelf; `setExpanded` resizes the panel between its sizes.
    ShelfRootView(ShelfStore &shelf, ShelfViewServices services, std::function<void()> close,
                  std::function<void(bool)> setExpanded, QWidget *parent = nullptr);
    ~ShelfRootView() override;

    ShelfStore *shelf() const;
    ShelfViewState &state() const { return *m_state; }
    bool isExpanded() const { return m_expanded; }
    // Switches faces: the panel's resize is asked for first.
    void toggle(bool expanded);

    std::optional<DropTarget> hovered() const { return m_hovered; }
    // The visible tiles' frames in the root's coordinates (none while no drag hovers).
    QHash<DropTarget, QRect> tileFrames() const;
    // The tile whose frame holds `point`, if any.
    std::optional<DropTarget> hit(const QPointF &point) const;
    // Carries out a drop on a target: an instant action through the shelf, or a recipe on
    // exactly the dropped items (which are added first).
    void perform(const DropTarget &target, const QList<ItemProvider> &providers);

    // The border: accent at 2.5 while a drag hovers; else white at 12 % and 1 for a graphite
    // shelf, or the shelf's colour at 75 % and 1.5.
    static QColor borderColor(ShelfColor color, bool targeted, const QPalette &palette);
    static qreal borderWidth(ShelfColor color, bool targeted);
    QColor borderColor() const;
    qreal borderWidth() const;

    // Replaces the test that tells the shelf's own item drags from others (by default: the
    // drag comes from this application and carries the shelf item type).
    void setInternalDragTest(InternalDragTest test) { m_isInternal = std::move(test); }

    ShelfCompactView *compactView() const { return m_compact; }
    ShelfView *expandedView() const { return m_expandedView; }
    InstantActionsOverlay *overlay() const { return m_overlay; }
    QWidget *noticeCapsule() const { return m_notice; }
    // The room kept free for the notice at the bottom of the panel: the faces are laid out
    // above it, so that the notice never covers one of their controls. 0 without a notice.
    int noticeBand() const;
    QMessageBox *alert() const;

    // How far the targeted look is painted, from 0 (at rest) to 1 (a drag over the panel):
    // the overlay's and the border's part of the way.
    qreal targetedLook() const { return m_targetedLook; }
    // The notice as painted now: its opacity, and how far below its place it is (0 at rest).
    qreal noticeOpacity() const { return m_noticeOpacity; }
    int noticeOffset() const { return m_noticeOffset; }
    // The picture of the face that was shown before the last switch, fading over the new one;
    // none once the fade is over.
    QWidget *faceCover() const { return m_faceCover; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setHovered(const std::optional<DropTarget> &hovered);
    void setTargeted(bool targeted, const MotionCurve &curve);
    void moveNotice(bool in, std::function<void()> done);
    void setNoticeLook(qreal opacity, int offset);
    void coverFace(QWidget *face);
    void refreshOverlay();
    void refreshNotice();
    void refreshAlert();
    void placeNotice();
    bool accepts(const QDropEvent &event) const;

    QPointer<ShelfStore> m_shelf;
    ShelfViewServices m_services;
    std::function<void()> m_close;
    std::function<void(bool)> m_setExpanded;
    ShelfViewState *m_state = nullptr;
    bool m_expanded = false;
    std::optional<DropTarget> m_hovered;
    InternalDragTest m_isInternal;
    QStackedLayout *m_faces = nullptr;
    ShelfCompactView *m_compact = nullptr;
    ShelfView *m_expandedView = nullptr;
    InstantActionsOverlay *m_overlay = nullptr;
    QWidget *m_notice = nullptr;
    QLabel *m_noticeText = nullptr;
    QString m_fullNotice;
    QPushButton *m_undo = nullptr;
    QWidget *m_border = nullptr;
    QPointer<QMessageBox> m_alert;
    std::unique_ptr<ClockAnimation> m_overlayMotion;
    std::unique_ptr<ClockAnimation> m_noticeMotion;
    std::unique_ptr<ClockAnimation> m_faceMotion;
    qreal m_targetedLook = 0;
    qreal m_noticeOpacity = 1;
    int m_noticeOffset = 0;
    bool m_noticeLeaving = false;
    QWidget *m_faceCover = nullptr;
};

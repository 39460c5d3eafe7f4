#pragma once

#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QTransform>
#include <chrono>
#include <functional>

class QVariantAnimation;
class QWidget;

// How a file being moved to the Trash leaves the screen: it shrinks to a quarter, tilts 8
// degrees to the left about its bottom centre, sinks 36 pixels and fades out. Under reduce
// motion it only fades. A trashing file takes no clicks.
//
// The effect itself holds no timing: `frame` gives the look at a point of the drop (0 resting,
// 1 gone), and the drop runs over `duration` with `easing` (shorter and easing out under
// reduce motion). Item views paint their items through `paint` (TrashDropAnimation keeps the
// progress); widgets get the whole thing, animation and click blocking included, from `apply`.
class TrashDropEffect : public QGraphicsEffect
{
    Q_OBJECT

public:
    struct Frame
    {
        qreal scale = 1;
        qreal rotation = 0; // degrees, negative is counter-clockwise
        qreal offsetY = 0;  // pixels down
        qreal opacity = 1;

        bool operator==(const Frame &) const = default;
    };

    static constexpr qreal trashedScale = 0.25;
    static constexpr qreal trashedRotation = -8;
    static constexpr qreal trashedOffsetY = 36;
    static constexpr std::chrono::milliseconds reducedDuration{150};

    // The look at `progress` (0 to 1, already eased).
    static Frame frame(qreal progress, bool reduceMotion);
    // Maps content drawn in `bounds` to where the frame puts it: scaled and turned about the
    // bottom centre, then moved down.
    static QTransform transform(const QRectF &bounds, const Frame &frame);
    // Runs `content` with the painter set up for the frame.
    static void paint(QPainter &painter, const QRectF &bounds, const Frame &frame,
                      const std::function<void(QPainter &)> &content);
    // The length and curve of the drop: 0.32 s easing in, or 0.15 s easing out under reduce
    // motion.
    static std::chrono::milliseconds duration(bool reduceMotion);
    static QEasingCurve easing(bool reduceMotion);

    // The desktop's motion setting as the drops follow it: read once, then again whenever the
    // desktop says it changed. GUI thread.
    static bool desktopReduceMotion();

    // Starts or reverses the drop of a widget: it animates away (or back) and ignores the
    // pointer while trashing. The widget owns the effect that does it; without `reduceMotion`
    // it follows the desktop's setting.
    static void apply(QWidget *widget, bool isTrashing, bool reduceMotion);
    static void apply(QWidget *widget, bool isTrashing);

    explicit TrashDropEffect(bool reduceMotion, QObject *parent = nullptr);

    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);
    bool isTrashing() const { return m_trashing; }

protected:
    void draw(QPainter *painter) override;
    QRectF boundingRectFor(const QRectF &rect) const override;

private:
    void animateTo(bool trashing);

    bool m_reduceMotion;
    bool m_trashing = false;
    qreal m_progress = 0;
    QVariantAnimation *m_animation = nullptr;
};

#pragma once

#include <QPointer>
#include <QRegion>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>

class Clock;
class ClockAnimation;
class TopDropZoneModel;

// The drop zone's tab: a black tab hanging from the top edge with a tray symbol and "Drop on
// Shelf", which grows and fades in when the zone opens, and lights up in the accent colour
// ("Release to add") and grows to 104 % while a drag is over it. Changes of the model move on
// the clock: opening with a spring (0.32 s, 0.72), closing with an ease-in of 0.16 s, targeting
// with a spring (0.25 s, 0.75), and the symbol bounces each time a drag comes or goes. With
// reduced motion the tab keeps its size and scale and only fades, and the symbol stays still.
class TopDropZoneView : public QWidget
{
    Q_OBJECT

public:
    // How the tab is drawn at a moment.
    struct Appearance
    {
        QString symbol;
        QString title;
        bool accent = false; // row and border in the accent colour, else a white row
        QSizeF tabSize;      // before scaling
        qreal scale = 1.0;   // about the top centre
        qreal opacity = 1.0;
        qreal shadowOpacity = 0.25;
        qreal borderOpacity = 0.0;
    };

    static constexpr QSizeF openSize{300, 92};
    static constexpr QSizeF closedSize{180, 32};
    static constexpr qreal cornerRadius = 22;
    static constexpr int rowSpacing = 8;
    static constexpr qreal targetedScale = 1.04;
    static constexpr std::chrono::milliseconds closeDuration{160};
    // The symbol's bounce: up to bouncePeak times its size and back.
    static constexpr std::chrono::milliseconds bounceDuration{300};
    static constexpr qreal bouncePeak = 1.2;

    // `openness` and `emphasis` run from 0 to 1 as the tab opens and as a drag comes over it.
    static Appearance appearance(bool targeted, qreal openness, qreal emphasis, bool reduceMotion);
    // The space above the symbol and text: clear of a notch (30) or of the top edge (22).
    static int rowTopPadding(bool hasNotch);
    // The open tab's outline in a window of the open size: square top corners, rounded bottom.
    static QRegion openShape();

    TopDropZoneView(TopDropZoneModel &model, Clock &clock, QWidget *parent = nullptr);
    ~TopDropZoneView() override;

    Appearance appearance() const;
    // The tab's outline as it is painted now, in the view's coordinates (scaled and grown);
    // a sliver at the top corner while nothing shows.
    QRegion currentShape() const;
    // The size the symbol is painted at now (1 at rest, more during its bounce).
    qreal symbolScale() const { return m_symbolScale; }
    bool isMoving() const;

    qreal openness() const { return m_openness; }
    void setOpenness(qreal openness);
    qreal emphasis() const { return m_emphasis; }
    void setEmphasis(qreal emphasis);
    // Ends the targeting animation at once, where the model says it goes.
    void settleTargeting();
    // Ends every animation at once.
    void settle();

Q_SIGNALS:
    // What is painted changed: the tab's size, scale or look.
    void lookChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void opennessChanged();
    void targetingChanged();
    QRectF tabRect(const Appearance &look) const;

    TopDropZoneModel &m_model;
    // Whether motion was reduced when the running (or last) change started.
    bool m_reduceMotion = false;
    qreal m_openness = 0;
    qreal m_emphasis = 0;
    qreal m_symbolScale = 1;
    std::unique_ptr<ClockAnimation> m_openMotion;
    std::unique_ptr<ClockAnimation> m_targetMotion;
    std::unique_ptr<ClockAnimation> m_bounce;
};

#pragma once

#include <QPointer>
#include <QRegion>
#include <QSizeF>
#include <QString>
#include <QWidget>

class QPropertyAnimation;
class TopDropZoneModel;

// The drop zone's tab: a black tab hanging from the top edge with a tray symbol and "Drop on
// Shelf", which grows and fades in when the zone opens, and lights up in the accent colour
// ("Release to add") while a drag is over it. Changes of the model animate: opening with an
// ease-out of 0.32 s, closing with an ease-in of 0.16 s, targeting with an ease-out of 0.25 s.
// With reduced motion the tab keeps its size and only fades.
class TopDropZoneView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal openness READ openness WRITE setOpenness)
    Q_PROPERTY(qreal emphasis READ emphasis WRITE setEmphasis)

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

    // `openness` and `emphasis` run from 0 to 1 as the tab opens and as a drag comes over it.
    static Appearance appearance(bool targeted, qreal openness, qreal emphasis, bool reduceMotion);
    // The space above the symbol and text: clear of a notch (30) or of the top edge (22).
    static int rowTopPadding(bool hasNotch);
    // The open tab's outline in a window of the open size: square top corners, rounded bottom.
    static QRegion openShape();

    explicit TopDropZoneView(TopDropZoneModel &model, QWidget *parent = nullptr);
    ~TopDropZoneView() override;

    void setReduceMotion(bool reduce) { m_reduceMotion = reduce; }
    Appearance appearance() const;

    qreal openness() const { return m_openness; }
    void setOpenness(qreal openness);
    qreal emphasis() const { return m_emphasis; }
    void setEmphasis(qreal emphasis);
    // Ends the targeting animation at once, where the model says it goes.
    void settleTargeting();
    // Ends every animation at once.
    void settle();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void animate(QPropertyAnimation *animation, qreal to, int milliseconds, bool easeIn);

    TopDropZoneModel &m_model;
    bool m_reduceMotion = false;
    qreal m_openness = 0;
    qreal m_emphasis = 0;
    QPropertyAnimation *m_openAnimation;
    QPropertyAnimation *m_targetAnimation;
};

#pragma once

#include <QMargins>
#include <QWidget>

// A capsule that floats over the results: a translucent window-coloured fill, a hairline border
// at half strength and a soft shadow below it. The widget reserves room around the capsule for
// the shadow; its layout's contents margins are the shadow room plus the capsule's padding.
// The selection bar and the trash notice are built on it.
//
// Over its parent the capsule places itself: centred, its bottom edge `bottomInset` above the
// parent's bottom, no wider than the parent; it follows the parent's size and its own.
class FloatingCapsule : public QWidget
{
    Q_OBJECT

public:
    struct Shadow
    {
        int radius = 12;
        int offsetY = 4;
        qreal opacity = 0.12;
    };

    FloatingCapsule(Shadow shadow, QMargins padding, QWidget *parent = nullptr);

    // The capsule inside the widget (the widget less the shadow's room).
    QRect capsuleRect() const;
    // The room kept around the capsule for the shadow.
    QMargins shadowMargins() const;

    // The fill: the window colour at 92 %, standing in for a translucent material.
    static QColor materialColor(const QPalette &palette);

    static constexpr int bottomInset = 20;

    // Puts the capsule at its place over the parent.
    void place();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchParent();

    Shadow m_shadow;
    QWidget *m_watchedParent = nullptr;
};

#pragma once

#include <QString>
#include <QWidget>

// One drop tile of the overlay over a hovering drag: a symbol and a title on a rounded
// rectangle, lit in the accent colour and grown to 106 % while the drag hovers over it. It
// takes no pointer input: the root view hit-tests the tiles' frames.
class ActionTile : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMinimumHeight = 34;
    static constexpr qreal kHotScale = 1.06;

    ActionTile(const QString &title, const QString &symbol, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString symbol() const { return m_symbol; }
    bool isHot() const { return m_hot; }
    void setHot(bool hot);

    // The title's font: 11 pt semibold, shrunk down to 80 % before the text is cut.
    QFont titleFont(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QString m_symbol;
    bool m_hot = false;
};

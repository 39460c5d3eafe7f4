#pragma once

#include <QWidget>

#include <functional>

// A thin strip along one edge, or a square at one corner, of a frameless window: it shows the
// resize cursor of its edges and, pressed with the left button, hands the resize to the window
// manager from those edges, as a window's own frame would. It draws nothing and lies over the
// window's content, so it is kept only a few pixels deep.
class PanelResizeEdge : public QWidget
{
    Q_OBJECT

public:
    // How deep an edge strip reaches into the window, and how far a corner square reaches
    // along each side.
    static constexpr int edgeDepth = 6;
    static constexpr int cornerReach = 16;

    // `startResize` is asked to start the window manager's resize from `edges`.
    PanelResizeEdge(Qt::Edges edges, std::function<void(Qt::Edges)> startResize, QWidget *parent);

    Qt::Edges edges() const { return m_edges; }
    // Where the strip or the square lies in a window of `size`.
    static QRect area(Qt::Edges edges, const QSize &size);
    // The cursor that shows a resize from `edges`.
    static Qt::CursorShape cursorFor(Qt::Edges edges);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    Qt::Edges m_edges;
    std::function<void(Qt::Edges)> m_startResize;
};

#pragma once

#include <QIcon>
#include <QImage>
#include <QWidget>

#include <optional>

// The picture at the top of the inspector: a 180-high rounded box on the elevated surface
// with a faint border, showing the file's thumbnail (filling the box for images and videos,
// fitted with a margin for other files) or, without one, the file's type icon at 64 pixels.
class InspectorPreview : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHeight = 180;
    static constexpr int kIconSide = 64;
    static constexpr int kFitInset = 12;

    explicit InspectorPreview(QWidget *parent = nullptr);

    // The thumbnail, or none for the icon.
    void setImage(const std::optional<QImage> &image);
    const std::optional<QImage> &image() const { return m_image; }
    // Whether the file is an image or a video (its thumbnail fills the box).
    void setVisual(bool visual);
    bool isVisual() const { return m_visual; }
    void setIcon(const QIcon &icon);

    // Where an image of `imageSize` is drawn in `box`: scaled to cover it, centred (the box
    // crops it), when visual; else scaled to fit inside it less the inset, centred.
    static QRectF imageRect(const QSizeF &imageSize, const QRectF &box, bool visual);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QImage> m_image;
    bool m_visual = false;
    QIcon m_icon;
};

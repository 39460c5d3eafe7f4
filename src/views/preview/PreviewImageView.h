#pragma once

#include <QImage>
#include <QWidget>

// Shows one picture centred, scaled down to fit the widget (never up), on the window's
// background.
class PreviewImageView : public QWidget
{
    Q_OBJECT

public:
    explicit PreviewImageView(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};

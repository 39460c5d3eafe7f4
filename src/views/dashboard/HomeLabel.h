#pragma once

#include <QLabel>

// A label of the dashboard in one of the text tones (primary, secondary, tertiary,
// quaternary: the window text at falling strength, or white), taken again from the palette
// whenever it changes, so light and dark switches show at once. With an elide mode it keeps
// to one line and elides what doesn't fit, its full text staying in text().
class HomeLabel : public QLabel
{
    Q_OBJECT

public:
    enum class Tone { primary, secondary, tertiary, quaternary, white };

    HomeLabel(const QString &text, const QFont &font, Tone tone = Tone::primary, QWidget *parent = nullptr);

    Tone tone() const { return m_tone; }
    void setTone(Tone tone);
    void setElideMode(Qt::TextElideMode mode);
    // The text as painted: elided to the width when an elide mode is set.
    QString shownText() const;

    // The tone's colour in a palette.
    static QColor color(Tone tone, const QPalette &palette);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyTone();

    Tone m_tone;
    Qt::TextElideMode m_elide = Qt::ElideNone;
    bool m_applying = false;
};

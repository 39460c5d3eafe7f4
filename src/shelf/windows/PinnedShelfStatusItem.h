#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QPalette;
class QSystemTrayIcon;
class ShelfStore;

// The tray item of one pinned shelf: its fill state, colour and item count drawn into the
// icon, its name in the tooltip, and a click that calls `onClick` (which shows or hides the
// shelf). Drawn again whenever the shelf's colour, name or items change, and when the app's
// palette does. The shelf is held weakly: once it is gone, drawing and clicking do nothing.
// The icon is put up whether or not a tray runs, and docks when one starts or restarts; on a
// platform that never has a tray nothing is shown, though the item still keeps its look up to
// date.
class PinnedShelfStatusItem : public QObject
{
    Q_OBJECT

public:
    // What the item shows of its shelf.
    struct Look
    {
        QString symbol;
        QColor tint;
        qsizetype count = 0;
        QString toolTip;

        bool operator==(const Look &other) const = default;
    };

    PinnedShelfStatusItem(ShelfStore *shelf, std::function<void()> onClick, QObject *parent = nullptr);
    ~PinnedShelfStatusItem() override;

    // "tray.full.fill" with the count when the shelf has items, else "tray"; tinted with the
    // shelf's colour, or the palette's text colour for a graphite shelf.
    static Look lookOf(const ShelfStore &shelf, const QPalette &palette);
    // The look's symbol in its tint, `side` pixels square (device-independent), with the count
    // on a badge in the lower right corner when there is one.
    static QImage render(const Look &look, int side, qreal devicePixelRatio);

    const Look &look() const { return m_look; }
    QIcon icon() const { return m_rendered; }
    bool isShown() const { return m_icon != nullptr; }

    // What a click on the item does: calls `onClick` while the shelf is there.
    void click();
    // Takes the item out of the tray (the shelf is no longer pinned).
    void remove();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    QPointer<ShelfStore> m_shelf;
    std::function<void()> m_onClick;
    QSystemTrayIcon *m_icon = nullptr;
    Look m_look;
    QIcon m_rendered;
};

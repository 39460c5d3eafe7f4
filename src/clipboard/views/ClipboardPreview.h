#pragma once

#include "clipboard/engine/Clip.h"
#include "clipboard/views/ClipboardViewServices.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class ClipImageCache;
class ClipTagPicker;
class ClipTextWell;
class ClipTitleField;
class ClipboardHistory;
class ClipAppIcons;
class Clock;
class ClockTimer;
class DesktopServices;
class QAbstractButton;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

// The right-hand column of the clipboard panel, showing the selected clips: "Nothing selected"
// for none; one clip in detail (its title, content by kind, details, tags, "Copy" and the
// actions of one clip); for several, their number, their common tags and the actions on all of
// them. It keeps nothing of its own: every change goes through the history, every confirmation
// through `flash`, and "Add to Shelf" through the services.
class ClipboardPreview : public QWidget
{
    Q_OBJECT

public:
    enum class State { empty, single, multiple };

    // The one kind-specific action of a clip.
    struct SmartAction
    {
        enum class Kind { openLink, newEmail, showInFolder, plainText };
        Kind kind;
        QString title;
        QString symbol;
        QUrl url; // the link or mailto address to open
    };

    // `copy` copies a clip and keeps the panel open; `flash` shows a notice.
    ClipboardPreview(ClipboardHistory &history, ClipImageCache &images, ClipboardViewServices services,
                     std::function<void(const Clip &)> copy, std::function<void(const QString &)> flash,
                     QWidget *parent = nullptr);
    ~ClipboardPreview() override;

    // Opens links and e-mail addresses and shows files in the file manager. The app always gives
    // it; without it those actions are reported (KAVVO_ASSERT) and do nothing.
    void setDesktopServices(DesktopServices *desktop);
    // Counts down the time left to a one-time code; without it the time of deletion shows.
    void setClock(Clock *clock);
    // The icons of the applications clips come from; without them the source shows no icon.
    void setAppIcons(ClipAppIcons *icons) { m_icons = icons; }

    // The selected clips in list order: none, one or several.
    void setClips(const QList<Clip> &clips);
    // The clips shown, as the history holds them now.
    const QList<Clip> &clips() const { return m_clips; }
    State state() const;

    // The first of: Open Link (a link whose text is a URL), New Email (the first e-mail found
    // makes a mailto address), Show in Folder (files), Plain Text (text).
    static std::optional<SmartAction> smartAction(const Clip &clip);
    // The detail rows of the clip shown alone, label and value, in order.
    QList<std::pair<QString, QString>> detailRows() const;
    // The titles of the action grid shown, in order.
    QStringList actionTitles() const;

    ClipTitleField *titleField() const { return m_titleField; }
    // The tag picker of the state shown (null for none).
    ClipTagPicker *tagPicker() const;

    // "Add to Shelf": once pictures are copied, the clips' shelf items go to the target shelf,
    // which is shown; then the notice, also when they made no items.
    void addToShelf(const QList<Clip> &clips);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void showSingle(const Clip &clip);
    void showMultiple();
    void rebuildContent(const Clip &clip);
    void rebuildDetails(const Clip &clip);
    void layoutSingleActions(const Clip &clip);
    void runSmartAction();
    void refreshPicture();
    // The room a text clip's text is measured to: the well's width and the height the pane shows.
    QSize textRoom() const;
    // Lays out more of a long text once the reader nears the end of what shows.
    void showMoreText();
    void tick();
    void notify(const QString &text);
    QString expiryText(const QDateTime &expiresAt) const;

    ClipboardHistory &m_history;
    ClipImageCache &m_images;
    ClipboardViewServices m_services;
    std::function<void(const Clip &)> m_copy;
    std::function<void(const QString &)> m_flash;
    DesktopServices *m_desktop = nullptr;
    Clock *m_clock = nullptr;
    ClipAppIcons *m_icons = nullptr;
    ClockTimer *m_ticker = nullptr;
    QList<QUuid> m_ids;
    QList<Clip> m_clips;
    QList<std::pair<QString, QString>> m_detailRows;
    std::optional<SmartAction> m_smart;

    QStackedLayout *m_pages;
    QWidget *m_emptyPage;
    QWidget *m_singlePage;
    QWidget *m_multiplePage;

    ClipTitleField *m_titleField;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QPointer<ClipTextWell> m_textWell;
    bool m_moreTextQueued = false;
    QVBoxLayout *m_singleStack;
    QWidget *m_details = nullptr;
    QLabel *m_expiryLabel = nullptr;
    QPointer<QWidget> m_picture;
    QString m_picturePath;
    ClipTagPicker *m_singleTags;
    QPushButton *m_copyButton;
    QGridLayout *m_singleGrid;
    QPushButton *m_pinButton;
    QPushButton *m_smartButton;
    QPushButton *m_addButton;
    QPushButton *m_deleteButton;

    QLabel *m_countLabel;
    ClipTagPicker *m_multipleTags;
    QPushButton *m_mergeButton;
    QPushButton *m_pinAllButton;
    QPushButton *m_addAllButton;
    QPushButton *m_deleteAllButton;
};

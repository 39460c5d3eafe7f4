#pragma once

#include "clipboard/engine/ClipTag.h"
#include "clipboard/views/ClipFilter.h"

#include <QList>
#include <QWidget>

class ClipSidebarRow;
class ClipTextField;
class ClipAppIcons;
class ClipboardHistory;
class QAbstractButton;
class QLabel;
class QMenu;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// The left column of the clipboard panel: the ways to narrow the list (every clip, the pinned
// ones, each kind and kind of detection that occurs, each source application, each tag), each
// with its number of clips, the one in force highlighted. A click sets the filter; tags are
// made, recoloured and deleted here. Counts follow every change of the history at once.
class ClipboardSidebar : public QWidget
{
    Q_OBJECT

public:
    explicit ClipboardSidebar(ClipboardHistory &history, QWidget *parent = nullptr);

    // Highlights the row of `filter`; emits nothing.
    void setFilter(const ClipFilter &filter);
    ClipFilter filter() const { return m_filter; }
    // The icons of the applications clips come from; without them the rows show none.
    void setAppIcons(ClipAppIcons *icons);
    // Scrolls back to the first rows, "All" and "Pinned".
    void scrollToTop();

    // The colour of a new tag: the first of blue to green that no tag has; blue when all are taken.
    static ShelfColor newTagColor(const QList<ClipTag> &tags);

    // The rows in order, and the row of a filter (null when it isn't shown).
    QList<ClipSidebarRow *> rows() const;
    ClipSidebarRow *row(const ClipFilter &filter) const;
    // The section headers shown, in order.
    QStringList headers() const;

    // The menu of a tag row: the "Color" submenu of the eight colours and "Delete Tag".
    void fillTagMenu(QMenu &menu, const ClipTag &tag);
    // Removes the tag; when it is the filter in force, the filter becomes All first (emitted).
    void deleteTag(const QUuid &id);

    // The new-tag row: "New Tag" opens an empty, focused field; Return makes the tag, Escape closes
    // the field (keeping its text until it opens again).
    void startNewTag();
    void createTag();
    void cancelNewTag();
    bool isAddingTag() const { return m_addingTag; }
    QAbstractButton *newTagButton() const { return m_newTagButton; }
    ClipTextField *newTagField() const { return m_newTagField; }

Q_SIGNALS:
    // A user's choice of filter (not setFilter()).
    void filterChanged(const ClipFilter &filter);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    ClipSidebarRow *addRow(const ClipFilter &filter, const QString &title, int count);
    void addHeader(const QString &title);
    void choose(const ClipFilter &filter);
    void updateHighlight();
    void showNewTagRow();

    ClipboardHistory &m_history;
    ClipAppIcons *m_icons = nullptr;
    ClipFilter m_filter;
    bool m_addingTag = false;
    QWidget *m_rowsBox;
    QVBoxLayout *m_rows;
    QStackedWidget *m_newTag;
    QAbstractButton *m_newTagButton;
    ClipTextField *m_newTagField;
    QScrollArea *m_scroll;
};

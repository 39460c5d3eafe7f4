#pragma once

#include "clipboard/engine/Clip.h"

#include <QWidget>

class ClipboardHistory;
class ClipTextField;
class LineLimitedLabel;
class QAbstractButton;
class QLabel;
class QStackedLayout;

// A clip's title at the top of the preview, edited in place: the title (or "Add a title") as a
// button; pressing it shows a field with the title, where Return saves and Escape leaves
// without saving. Moving the focus elsewhere neither saves nor leaves. The field keeps Escape,
// so it never closes the panel.
class ClipTitleField : public QWidget
{
    Q_OBJECT

public:
    ClipTitleField(ClipboardHistory &history, const Clip &clip, QWidget *parent = nullptr);

    // Shows another version of the clip; a different clip ends any editing without saving.
    void setClip(const Clip &clip);
    const Clip &clip() const { return m_clip; }

    bool isEditing() const { return m_editing; }
    QString draft() const;
    // What the title button shows.
    QString shownTitle() const;
    bool showsPlaceholder() const { return !m_clip.title.has_value(); }

    // The title button's press: the draft becomes the clip's title and the field takes the focus.
    void startEditing();
    // Stores the trimmed draft as the title (none when it is blank) and leaves editing.
    void save();
    // Leaves editing without saving; the draft keeps its text until editing starts again.
    void cancel();

    QAbstractButton *titleButton() const { return m_button; }
    ClipTextField *textField() const { return m_field; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    ClipboardHistory &m_history;
    Clip m_clip;
    bool m_editing = false;
    QStackedLayout *m_stack;
    QAbstractButton *m_button;
    LineLimitedLabel *m_title;
    QLabel *m_pencil;
    ClipTextField *m_field;
};

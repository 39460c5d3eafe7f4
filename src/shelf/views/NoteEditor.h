#pragma once

#include <QFrame>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The popover in which the text of a shelf's text item is read and edited: the text, its
// number of characters, "Copy" and "Done". It closes on "Done" or on a click outside it, and
// reports each closing once with closed(); the owner saves the text then.
class NoteEditor : public QFrame
{
    Q_OBJECT

public:
    explicit NoteEditor(QWidget *parent = nullptr);

    // The number of user-perceived characters of a text.
    static int characterCount(const QString &text);
    static QString countText(int characters);

    // Shows the editor holding `text`, below `anchor` (global coordinates) with the text focused.
    void open(const QString &text, const QRect &anchor);
    QString text() const;
    void setText(const QString &text);
    bool isOpen() const { return m_open; }
    // Closes the editor as "Done" does.
    void done();

    QPlainTextEdit *editor() const { return m_editor; }
    QLabel *countLabel() const { return m_count; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *doneButton() const { return m_done; }

Q_SIGNALS:
    void copyRequested();
    void closed();

protected:
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateCount();
    void clearEditorBackground();

    QPlainTextEdit *m_editor;
    QLabel *m_count;
    QPushButton *m_copy;
    QPushButton *m_done;
    bool m_open = false;
};

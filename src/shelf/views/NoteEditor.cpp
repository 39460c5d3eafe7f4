/*
 * Builds a popup around a plain text editor with a live character count, and places it beside the
 * rectangle it is opened for. open() fills, measures, positions and shows it, in that order.
 * However it is then dismissed, control ends in hideEvent(), which uses m_open to emit closed()
 * once per opening. Text changes and palette changes both run updateCount(), which sets the
 * counter's words and colour together.
 */
#include "shelf/views/NoteEditor.h"

#include "views/design/SystemColor.h"
#include "views/design/TextStyle.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBoundaryFinder>

NoteEditor::NoteEditor(QWidget *parent)
    : QFrame(parent, Qt::Popup), m_editor(new QPlainTextEdit(this)), m_count(new QLabel(this)),
      m_copy(new QPushButton(QStringLiteral("Copy"), this)), m_done(new QPushButton(QStringLiteral("Done"), this))
{
    setObjectName(QStringLiteral("noteEditor"));
    setFrameShape(QFrame::StyledPanel);
    // It takes the panel's dark palette like any child.
    setAttribute(Qt::WA_WindowPropagation);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    m_editor->setObjectName(QStringLiteral("noteText"));
    m_editor->setFont(TextStyles::font(TextStyle::body));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setFixedSize(280, 180);
    m_editor->setAccessibleName(QStringLiteral("Note"));
    column->addWidget(m_editor, 0, Qt::AlignRight);
    auto *row = new QHBoxLayout;
    m_count->setObjectName(QStringLiteral("noteCharacterCount"));
    QFont countFont = TextStyles::font(TextStyle::caption);
    m_count->setFont(countFont);
    row->addWidget(m_count);
    row->addStretch();
    m_copy->setObjectName(QStringLiteral("noteCopyButton"));
    m_done->setObjectName(QStringLiteral("noteDoneButton"));
    m_done->setDefault(true);
    row->addWidget(m_copy);
    row->addWidget(m_done);
    column->addLayout(row);
    connect(m_editor, &QPlainTextEdit::textChanged, this, &NoteEditor::updateCount);
    connect(m_copy, &QPushButton::clicked, this, &NoteEditor::copyRequested);
    connect(m_done, &QPushButton::clicked, this, &NoteEditor::done);
    // The new editor is empty and has sent no textChanged yet, so the first count and its colour
    // are set directly.
    updateCount();
    clearEditorBackground();
}

// Steps from one grapheme boundary to the next until toNextBoundary() returns -1 at the end. An
// "e" followed by a combining accent is two QChars but counts as 1; empty text counts as 0.
int NoteEditor::characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString NoteEditor::countText(int characters)
{
    return QStringLiteral("%1 characters").arg(characters);
}

void NoteEditor::open(const QString &text, const QRect &anchor)
{
    m_open = true;
    // The text goes in before adjustSize(), since the placement below works with the resulting
    // width and height.
    setText(text);
    adjustSize();
    QPoint at(anchor.center().x() - width() / 2, anchor.bottom() + 1);
    if (const QScreen *screen = QGuiApplication::screenAt(anchor.center())) {
        const QRect room = screen->availableGeometry();
        // QRect::right() is the last column inside, hence the + 1: on a screen from 0 to 1919, a
        // popup 304 wide starts at 1616 at most. The inner max keeps the upper bound from falling
        // below the lower one, which std::clamp requires.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width() + 1)));
        if (at.y() + height() > room.bottom() + 1)
            at.setY(std::max(room.top(), anchor.top() - height()));
    }
    move(at);
    show();
    m_editor->setFocus(Qt::PopupFocusReason);
    m_editor->moveCursor(QTextCursor::End);
}

QString NoteEditor::text() const
{
    return m_editor->toPlainText();
}

void NoteEditor::setText(const QString &text)
{
    m_editor->setPlainText(text);
}

void NoteEditor::done()
{
    hide();
}

void NoteEditor::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    if (!m_open)
        return;
    // Cleared before the signal, so that a slot sees isOpen() as false and another hide reports
    // nothing.
    m_open = false;
    Q_EMIT closed();
}

void NoteEditor::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // Both calls set palettes on child widgets, not on this frame, so they don't lead back here.
    if (event->type() == QEvent::PaletteChange) {
        updateCount();
        clearEditorBackground();
    }
}

void NoteEditor::clearEditorBackground()
{
    // The text sits on the popover itself, without a field of its own.
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    m_editor->setPalette(palette);
}

void NoteEditor::updateCount()
{
    QPalette palette = m_count->palette();
    palette.setColor(QPalette::WindowText, SystemColors::tint(Tint::secondary, this->palette()));
    m_count->setPalette(palette);
    m_count->setText(countText(characterCount(text())));
}

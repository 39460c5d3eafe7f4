/*
 * Shows a clip's title as a button and swaps it for a text field while the title is edited. Both
 * sit in one stack, and m_editing says which of them is in front. Every change of clip or mode
 * sets its state first and then calls refresh(), which brings the texts, colours, stack and focus
 * in line with it. Saving writes through to the history, which may answer by handing the clip back
 * before the call returns.
 */
#include "clipboard/views/ClipTitleField.h"

#include "clipboard/engine/ClipText.h"
#include "clipboard/engine/ClipboardHistory.h"
#include "clipboard/views/ClipTextField.h"
#include "views/common/LineLimitedLabel.h"
#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>

namespace {

constexpr int pencilSide = 11;

// A borderless button laid out by its children: the title and the pencil.
class TitleButton : public QAbstractButton
{
public:
    explicit TitleButton(QWidget *parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    // The button's size comes from its row, so a title that wraps to a second line makes it
    // taller. Without a layout, -1 tells Qt that the height doesn't depend on the width.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return layout() ? layout()->totalHeightForWidth(width) : -1; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The children draw themselves; only the focus ring is painted here, half a pixel in so
        // that its one-pixel line stays inside the button.
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Surface::withOpacity(palette().color(QPalette::Highlight), 0.7), 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
};

} // namespace

ClipTitleField::ClipTitleField(ClipboardHistory &history, const Clip &clip, QWidget *parent)
    : QWidget(parent), m_history(history), m_clip(clip), m_stack(new QStackedLayout(this)),
      m_button(new TitleButton(this)), m_title(new LineLimitedLabel(QString(), 2, m_button)),
      m_pencil(new QLabel(m_button)), m_field(new ClipTextField(this))
{
    setObjectName(QStringLiteral("clipTitleField"));
    m_button->setObjectName(QStringLiteral("clipTitleButton"));
    m_button->setToolTip(QStringLiteral("Name this clip so it’s easy to find"));
    auto *row = new QHBoxLayout(m_button);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_title->setFont(TextStyles::font(TextStyle::headline));
    // The labels let the mouse through, so that a press on the text or the pencil reaches the
    // button under them.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pencil->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_title);
    row->addWidget(m_pencil, 0, Qt::AlignVCenter);
    row->addStretch(1);
    connect(m_button, &QAbstractButton::clicked, this, &ClipTitleField::startEditing);

    m_field->setObjectName(QStringLiteral("clipTitleEdit"));
    m_field->setPlaceholderText(QStringLiteral("Title"));
    m_field->setClearButtonEnabled(false);
    connect(m_field, &QLineEdit::returnPressed, this, &ClipTitleField::save);
    connect(m_field, &ClipTextField::escaped, this, &ClipTitleField::cancel);

    m_stack->addWidget(m_button);
    m_stack->addWidget(m_field);
    refresh();
}

void ClipTitleField::setClip(const Clip &clip)
{
    // Compared before m_clip is overwritten. For the same clip, editing goes on and the typed
    // draft stays untouched.
    const bool otherClip = clip.id != m_clip.id;
    m_clip = clip;
    if (otherClip)
        m_editing = false;
    refresh();
}

QString ClipTitleField::draft() const
{
    return m_field->text();
}

QString ClipTitleField::shownTitle() const
{
    return m_title->fullText();
}

void ClipTitleField::startEditing()
{
    // The draft is filled from the clip each time, which drops whatever a cancelled edit left in
    // the field.
    m_field->setText(m_clip.title.value_or(QString()));
    m_editing = true;
    refresh();
    // Only after refresh() has brought the field to the front, as a hidden widget can't take the
    // focus.
    m_field->setFocus(Qt::OtherFocusReason);
}

void ClipTitleField::save()
{
    const QString trimmed = ClipText::trimmed(m_field->text());
    const std::optional<QString> title = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    // Editing ends before the history is told, so that a setClip() coming back during setTitle()
    // already shows the button.
    m_editing = false;
    // The history's change may bring the new version of the clip back here at once.
    m_clip.title = title;
    m_history.setTitle(m_clip.id, title);
    refresh();
}

void ClipTitleField::cancel()
{
    m_editing = false;
    refresh();
}

void ClipTitleField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The pencil's tint is fixed in its pixmap, so new colours need a new pixmap.
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

void ClipTitleField::refresh()
{
    const bool titled = m_clip.title.has_value();
    m_title->setFullText(titled ? *m_clip.title : QStringLiteral("Add a title"));
    m_title->setForegroundRole(titled ? QPalette::WindowText : QPalette::PlaceholderText);
    m_pencil->setPixmap(Symbol::pixmap(QStringLiteral("pencil"), pencilSide,
                                       Surface::withOpacity(palette().color(QPalette::PlaceholderText), 0.7)));
    // Read before the switch, because hiding the field takes its focus away. The button gets the
    // focus only if the field had it; focus that is elsewhere isn't pulled back.
    const bool hadFocus = m_field->hasFocus();
    m_stack->setCurrentWidget(m_editing ? static_cast<QWidget *>(m_field) : m_button);
    if (!m_editing && hadFocus)
        m_button->setFocus(Qt::OtherFocusReason);
}

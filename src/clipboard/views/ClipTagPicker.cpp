#include "clipboard/views/ClipTagPicker.h"

#include "clipboard/engine/ClipboardHistory.h"
#include "clipboard/views/ClipTagChip.h"
#include "clipboard/views/FlowLayout.h"
#include "views/design/TextStyle.h"

#include <QLabel>
#include <QVBoxLayout>

ClipTagPicker::ClipTagPicker(ClipboardHistory &history, const QSet<QUuid> &ids, const QSet<QUuid> &applied,
                             QWidget *parent)
    : QWidget(parent), m_history(history), m_ids(ids), m_applied(applied),
      m_header(new QLabel(QStringLiteral("Tags"), this)), m_chipBox(new QWidget(this)),
      m_flow(new FlowLayout(m_chipBox, chipSpacing))
{
    setObjectName(QStringLiteral("clipTagPicker"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    m_header->setFont(TextStyles::font(TextStyle::caption, QFont::DemiBold));
    m_header->setForegroundRole(QPalette::PlaceholderText);
    stack->addWidget(m_header);
    stack->addWidget(m_chipBox);
    connect(&history, &ClipboardHistory::tagsChanged, this, &ClipTagPicker::rebuild);
    rebuild();
}

void ClipTagPicker::setClips(const QSet<QUuid> &ids, const QSet<QUuid> &applied)
{
    if (ids == m_ids && applied == m_applied)
        return;
    m_ids = ids;
    m_applied = applied;
    rebuild();
}

QList<ClipTagChip *> ClipTagPicker::chips() const
{
    QList<ClipTagChip *> list;
    for (int i = 0; i < m_flow->count(); ++i) {
        if (auto *chip = qobject_cast<ClipTagChip *>(m_flow->itemAt(i)->widget()))
            list.append(chip);
    }
    return list;
}

bool ClipTagPicker::showsTags() const
{
    return !m_header->isHidden();
}

void ClipTagPicker::rebuild()
{
    while (QLayoutItem *item = m_flow->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // A chip may be the sender of the press that changed the tags.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const QList<ClipTag> &tags = m_history.tags();
    for (const ClipTag &tag : tags) {
        auto *chip = new ClipTagChip(tag, m_applied.contains(tag.id), m_chipBox);
        // The picker may be rebuilt by the history's change before the press ends.
        connect(chip, &QAbstractButton::clicked, this, [this, id = tag.id] { m_history.toggleTag(id, m_ids); });
        m_flow->addWidget(chip);
    }
    m_header->setVisible(!tags.isEmpty());
    m_chipBox->setVisible(!tags.isEmpty());
    // Not even the room of an empty picker: its layout leaves a hidden widget out.
    // (A picker of its own, without a parent, is not shown as a window by this.)
    if (tags.isEmpty())
        hide();
    else if (parentWidget())
        show();
    updateGeometry();
}

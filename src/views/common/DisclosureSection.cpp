/*
 * Builds a section whose header button shows or hides one content widget. A click on the header
 * and a direct call both go through setExpanded(), which keeps the flag, the arrow, the accessible
 * description and the content's visibility in step; the click alone then emits toggled().
 */
#include "views/common/DisclosureSection.h"

#include "views/design/TextStyle.h"

#include <QToolButton>
#include <QVBoxLayout>

DisclosureSection::DisclosureSection(const QString &title, QWidget *content, QWidget *parent)
    : QWidget(parent), m_content(content)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    m_header = new QToolButton(this);
    m_header->setObjectName(QStringLiteral("disclosureHeader"));
    m_header->setText(title);
    m_header->setAccessibleName(title);
    m_header->setFont(TextStyles::font(TextStyle::callout));
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setArrowType(Qt::RightArrow);
    m_header->setAutoRaise(true);
    m_header->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_header, 0, Qt::AlignLeft);

    content->setParent(this);
    layout->addWidget(content);
    // Matches the initial false of m_expanded and the right arrow set above, since setExpanded()
    // does not run during construction.
    content->setVisible(false);

    connect(m_header, &QToolButton::clicked, this, [this] {
        setExpanded(!m_expanded);
        Q_EMIT toggled(m_expanded);
    });
}

void DisclosureSection::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_header->setAccessibleDescription(expanded ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"));
    m_header->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    m_content->setVisible(expanded);
}

/*
 * Sets up the frame that dashboard sections share: card chrome without hover, and a padded stack,
 * packed to the top, that callers fill through stack().
 */
#include "views/dashboard/HomeCard.h"

#include "views/design/CardChrome.h"

#include <QVBoxLayout>

HomeCard::HomeCard(int spacing, QWidget *parent) : QWidget(parent)
{
    new CardChrome(this, false);
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_stack->setSpacing(spacing);
    m_stack->setAlignment(Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

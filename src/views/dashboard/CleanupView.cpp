#include "views/dashboard/CleanupView.h"

#include "app/LibraryViewModel.h"
#include "views/dashboard/AdaptiveGridLayout.h"
#include "views/dashboard/CleanupCardView.h"
#include "views/design/Spacing.h"
#include "views/design/Surface.h"
#include "views/design/TextStyle.h"
#include "views/library/ContentUnavailableView.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

CleanupView::CleanupView(LibraryViewModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("cleanupPage"));
    setAccessibleName(QStringLiteral("Clean Up"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("cleanupScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("cleanupContent"));
    content->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    stack->setSpacing(Spacing::xl);

    auto *intro = new QLabel(QStringLiteral("Nothing is removed until you review it."), content);
    intro->setObjectName(QStringLiteral("cleanupIntro"));
    intro->setFont(TextStyles::font(TextStyle::title3));
    intro->setForegroundRole(QPalette::PlaceholderText);
    intro->setWordWrap(true);
    stack->addWidget(intro);

    m_empty = new ContentUnavailableView(QStringLiteral("Nothing to review yet"), QStringLiteral("sparkles"),
                                         QStringLiteral("Cleanup cards appear after indexing. Candidates are "
                                                        "suggestions \u2014 nothing is removed until you review."),
                                         content);
    m_empty->setObjectName(QStringLiteral("cleanupEmpty"));
    m_empty->setMinimumHeight(280);
    stack->addWidget(m_empty);

    m_grid = new QWidget(content);
    m_grid->setObjectName(QStringLiteral("cleanupGrid"));
    m_gridLayout =
        new AdaptiveGridLayout(kMinimumColumnWidth, std::nullopt, kColumnSpacing, kRowSpacing, Qt::AlignLeft, m_grid);
    stack->addWidget(m_grid);
    stack->addStretch();
    m_scroll->setWidget(content);
    // The page paints its own background under the scrolled content.
    content->setAutoFillBackground(false);

    connect(&m_model, &LibraryViewModel::cleanupCardsChanged, this, &CleanupView::rebuild);
    rebuild();
}

void CleanupView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Surface::content(palette()));
}

void CleanupView::rebuild()
{
    while (QLayoutItem *item = m_gridLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // A card may be the sender of the click that led here.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const QList<CleanupCard> cards = m_model.cleanupCards();
    for (const CleanupCard &card : cards) {
        auto *view = new CleanupCardView(card, true, m_grid);
        connect(view, &CleanupCardView::clicked, this, [this, card] { m_model.openCleanupCard(card); });
        m_gridLayout->addWidget(view);
    }
    m_empty->setVisible(cards.isEmpty());
    m_grid->setVisible(!cards.isEmpty());
}

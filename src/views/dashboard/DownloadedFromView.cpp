#include "views/dashboard/DownloadedFromView.h"

#include "app/LibraryViewModel.h"
#include "views/dashboard/AdaptiveGridLayout.h"
#include "views/dashboard/DownloadSourceCard.h"
#include "views/design/Surface.h"
#include "views/design/TextStyle.h"
#include "views/library/ContentUnavailableView.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

DownloadedFromView::DownloadedFromView(LibraryViewModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("downloadedFromPage"));
    setAccessibleName(QStringLiteral("Downloaded From"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("downloadedFromScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("downloadedFromContent"));
    content->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(20);

    auto *header = new QVBoxLayout;
    header->setSpacing(6);
    auto *title = new QLabel(QStringLiteral("Downloaded From"), content);
    title->setObjectName(QStringLiteral("downloadedFromTitle"));
    title->setFont(TextStyles::font(TextStyle::largeTitle, QFont::DemiBold));
    header->addWidget(title);
    auto *note = new QLabel(
        QStringLiteral("Best-effort origin from download metadata. Missing sources show as Unknown."), content);
    note->setObjectName(QStringLiteral("downloadedFromNote"));
    note->setFont(TextStyles::font(TextStyle::title3));
    note->setForegroundRole(QPalette::PlaceholderText);
    note->setWordWrap(true);
    header->addWidget(note);
    stack->addLayout(header);

    m_empty = new ContentUnavailableView(
        QStringLiteral("No known download sources"), QStringLiteral("globe"),
        QStringLiteral("Origins appear when files carry where-from metadata (common for browser downloads)."), content);
    m_empty->setObjectName(QStringLiteral("downloadedFromEmpty"));
    m_empty->setMinimumHeight(260);
    stack->addWidget(m_empty);

    m_grid = new QWidget(content);
    m_grid->setObjectName(QStringLiteral("downloadSourceGrid"));
    m_gridLayout =
        new AdaptiveGridLayout(kMinimumColumnWidth, kMaximumColumnWidth, kSpacing, kSpacing, Qt::AlignHCenter, m_grid);
    stack->addWidget(m_grid);
    stack->addStretch();
    m_scroll->setWidget(content);
    // The page paints its own background under the scrolled content.
    content->setAutoFillBackground(false);

    connect(&m_model, &LibraryViewModel::downloadSourcesChanged, this, &DownloadedFromView::rebuild);
    rebuild();
}

void DownloadedFromView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Surface::content(palette()));
}

void DownloadedFromView::rebuild()
{
    while (QLayoutItem *item = m_gridLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // A card may be the sender of the click that led here.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const QList<FileRepository::DownloadSourceGroup> sources = m_model.downloadSources();
    for (const FileRepository::DownloadSourceGroup &group : sources) {
        auto *card = new DownloadSourceCard(group, m_grid);
        const QString host = group.host;
        connect(card, &DownloadSourceCard::clicked, this, [this, host] { m_model.selectSource(host); });
        m_gridLayout->addWidget(card);
    }
    m_empty->setVisible(sources.isEmpty());
    m_grid->setVisible(!sources.isEmpty());
}

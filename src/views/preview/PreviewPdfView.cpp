/*
 * Lays the pages out as one tall column of rectangles and paints those that meet the viewport. A
 * new document or a resize rebuilds the rectangles and drops the kept renderings, while scrolling
 * only repaints with another offset. For each page in sight, paintEvent asks renderPage, which
 * answers from the kept renderings or has Poppler render the page within the paint.
 */
#include "views/preview/PreviewPdfView.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include <poppler-qt6.h>

namespace {

constexpr int kMargin = 12;
constexpr int kKeptRenderings = 6;

} // namespace

PreviewPdfView::PreviewPdfView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(24);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
}

// Defined here because the header only declares Poppler::Document, and destroying the unique_ptr
// needs the full type.
PreviewPdfView::~PreviewPdfView() = default;

void PreviewPdfView::setDocument(std::unique_ptr<Poppler::Document> document, std::unique_ptr<QIODevice> source,
                                 QList<QSizeF> pageSizes)
{
    m_document = std::move(document); // the earlier document goes before its source
    m_source = std::move(source);
    m_pageSizes = m_document ? std::move(pageSizes) : QList<QSizeF>();
    // Renderings are keyed by page index alone, so without this a new document would show the
    // earlier one's pages.
    m_renderings.clear();
    m_renderOrder.clear();
    m_rendered = 0;
    if (m_document) {
        m_document->setRenderHint(Poppler::Document::Antialiasing);
        m_document->setRenderHint(Poppler::Document::TextAntialiasing);
        if (m_pageSizes.isEmpty()) {
            for (int i = 0; i < m_document->numPages(); ++i) {
                const std::unique_ptr<Poppler::Page> page = m_document->page(i);
                m_pageSizes.append(page ? page->pageSizeF() : QSizeF());
            }
        }
    }
    layoutPages();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void PreviewPdfView::layoutPages()
{
    m_pageRects.clear();
    const int width = std::max(1, viewport()->width() - 2 * kMargin);
    int y = kMargin;
    for (const QSizeF &points : m_pageSizes) {
        // A page of no size shows as a square; a very tall one is cut at a few screens.
        const bool sized = points.width() > 0 && points.height() > 0;
        // With a viewport 624 wide the page is 600 wide, and one of 595 by 842 points becomes 849
        // high; the next page then starts at 12 + 849 + 12 = 873.
        const int height = sized ? int(std::clamp(width * points.height() / points.width(), 1.0, 65536.0)) : width;
        m_pageRects.append(QRect(kMargin, y, width, height));
        y += height + kMargin;
    }
    verticalScrollBar()->setPageStep(viewport()->height());
    // Here y already includes the margin below the last page. The range is 0 when everything fits.
    verticalScrollBar()->setRange(0, std::max(0, y - viewport()->height()));
}

void PreviewPdfView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_renderings.clear();
    m_renderOrder.clear();
    layoutPages();
}

QImage PreviewPdfView::renderPage(int index, const QSize &size)
{
    if (const auto kept = m_renderings.constFind(index); kept != m_renderings.cend())
        return *kept;
    QImage image;
    const std::unique_ptr<Poppler::Page> page = m_document->page(index);
    const QSizeF points = m_pageSizes.value(index);
    if (page && points.width() > 0 && points.height() > 0) {
        const qreal ratio = devicePixelRatioF();
        // There are 72 points to an inch: a page 612 points wide shown 612 pixels wide at ratio 2
        // is rendered at 144 dpi.
        double dpi = 72.0 * size.width() * ratio / points.width();
        // Whatever size a page declares, its rendering stays within the pixel limit.
        const double pixels = (dpi / 72.0) * points.width() * (dpi / 72.0) * points.height();
        // Pixels grow with the square of the resolution, hence the root: at four times the limit
        // the dpi is halved. The painter then stretches the smaller image over the page's
        // rectangle.
        if (pixels > double(maxPagePixels))
            dpi *= std::sqrt(double(maxPagePixels) / pixels);
        image = page->renderToImage(dpi, dpi);
        image.setDevicePixelRatio(ratio);
    }
    ++m_rendered;
    // A null image is kept too, so a page that cannot be rendered is not tried again at each
    // paint.
    m_renderings.insert(index, image);
    m_renderOrder.append(index);
    // The oldest rendering goes first; using one again does not move it back in the order.
    while (m_renderOrder.size() > kKeptRenderings)
        m_renderings.remove(m_renderOrder.takeFirst());
    return image;
}

void PreviewPdfView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
    if (!m_document)
        return;
    const int top = verticalScrollBar()->value();
    const QRect visible(0, top, viewport()->width(), viewport()->height());
    for (int i = 0; i < m_pageRects.size(); ++i) {
        const QRect rect = m_pageRects[i];
        if (!rect.intersects(visible))
            continue;
        const QRect onScreen = rect.translated(0, -top);
        // The white sheet stays visible when the page has no image.
        painter.fillRect(onScreen, Qt::white);
        const QImage image = renderPage(i, rect.size());
        if (!image.isNull())
            painter.drawImage(onScreen, image);
    }
}

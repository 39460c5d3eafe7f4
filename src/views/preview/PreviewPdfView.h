#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QIODevice>
#include <QImage>

#include <memory>

namespace Poppler {
class Document;
}

// The pages of a PDF one below the other, as wide as the view, rendered when they come into
// sight (the few most recent renderings are kept).
class PreviewPdfView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit PreviewPdfView(QWidget *parent = nullptr);
    ~PreviewPdfView() override;

    // Shows the document from its first page; null shows nothing. `source` is the device the
    // document reads from, if any: it is kept for as long as the document. `pageSizes` are the
    // pages' sizes in points, when they were read already (off the GUI thread); else they are
    // read here.
    void setDocument(std::unique_ptr<Poppler::Document> document, std::unique_ptr<QIODevice> source = {},
                     QList<QSizeF> pageSizes = {});
    // The most pixels one page is rendered with; a page that would take more is rendered at a
    // lower resolution.
    static constexpr qint64 maxPagePixels = qint64(1) << 24;
    int pageCount() const { return int(m_pageSizes.size()); }
    // Pages rendered since the document was set (for checking what was drawn).
    int renderedPages() const { return m_rendered; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The page rectangles at the current width, in document coordinates.
    void layoutPages();
    QImage renderPage(int index, const QSize &size);

    std::unique_ptr<QIODevice> m_source; // outlives the document that reads it
    std::unique_ptr<Poppler::Document> m_document;
    QList<QSizeF> m_pageSizes; // points
    QList<QRect> m_pageRects;
    QHash<int, QImage> m_renderings;
    QList<int> m_renderOrder;
    int m_rendered = 0;
};

/*
 * Shows one file of a list at a time in a stack of pages, one for each kind of content. A change
 * of file goes through showCurrent, which empties the views, picks a kind from the file's type and
 * either shows the icon page or has a worker read the file. The result returns to the GUI thread
 * through a watcher, and showLoaded puts it into its view or falls back to the icon. A serial
 * number shared with the workers is raised at each change, so that a read for an earlier file is
 * skipped or its result dropped.
 */
#include "views/preview/PreviewWindow.h"

#include "domain/ByteCountFormat.h"
#include "platform/core/ContentTypes.h"
#include "platform/core/UserFile.h"
#include "platform/core/WorkerPool.h"
#include "platform/desktop/FileIcons.h"
#include "platform/desktop/WindowPlacement.h"
#include "preview/ThumbnailGenerator.h"
#include "views/preview/PreviewImageView.h"
#include "views/preview/PreviewPdfView.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QThread>
#include <QVBoxLayout>

#include <poppler-qt6.h>

// What a read hands from the worker to the GUI thread. The content says which of the other fields
// to use, and stays at icon when nothing could be read.
struct PreviewWindow::Loaded
{
    Content content = Content::icon;
    QImage image;
    // The file the document reads: declared first, so that it outlives the document, whose
    // destruction still closes its stream.
    std::unique_ptr<QFile> source;
    std::unique_ptr<Poppler::Document> document;
    QList<QSizeF> pageSizes;
    QString text;
};

namespace {

constexpr QSize kInitialSize(760, 560);
constexpr int kIconSide = 128;

} // namespace

// The serial sits in a shared atomic because queued jobs hold it too and may run after the window
// is gone. Without a loader of its own, the window reads with load.
PreviewWindow::PreviewWindow(WorkerPool &readers, QWidget *parent, Loader loader)
    : QWidget(parent, Qt::Tool), m_currentSerial(std::make_shared<std::atomic<quint64>>(0)),
      m_loader(loader ? std::move(loader) : Loader(&PreviewWindow::load)), m_readers(readers)
{
    // The window itself takes the focus and the text view below refuses it, so that the arrow keys
    // and Space reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);

    m_pages = new QStackedWidget(this);
    m_emptyPage = new QWidget(m_pages);
    m_imageView = new PreviewImageView(m_pages);
    m_pdfView = new PreviewPdfView(m_pages);

    m_textView = new QPlainTextEdit(m_pages);
    m_textView->setReadOnly(true);
    m_textView->setFocusPolicy(Qt::NoFocus);
    m_textView->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_textView->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    m_iconPage = new QWidget(m_pages);
    m_iconLabel = new QLabel(m_iconPage);
    m_iconLabel->setAlignment(Qt::AlignCenter);
    m_nameLabel = new QLabel(m_iconPage);
    m_nameLabel->setAlignment(Qt::AlignCenter);
    m_nameLabel->setWordWrap(true);
    QFont nameFont = m_nameLabel->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.3);
    m_nameLabel->setFont(nameFont);
    m_kindLabel = new QLabel(m_iconPage);
    m_kindLabel->setAlignment(Qt::AlignCenter);
    m_sizeLabel = new QLabel(m_iconPage);
    m_sizeLabel->setAlignment(Qt::AlignCenter);
    auto *iconLayout = new QVBoxLayout(m_iconPage);
    iconLayout->addStretch(1);
    iconLayout->addWidget(m_iconLabel);
    iconLayout->addSpacing(12);
    iconLayout->addWidget(m_nameLabel);
    iconLayout->addWidget(m_kindLabel);
    iconLayout->addWidget(m_sizeLabel);
    iconLayout->addStretch(1);

    // The casts give the list a single element type, which the loop needs to deduce it. The empty
    // page goes in first and is therefore the one shown at the start.
    for (QWidget *page : {m_emptyPage, static_cast<QWidget *>(m_imageView), static_cast<QWidget *>(m_pdfView),
                          static_cast<QWidget *>(m_textView), m_iconPage})
        m_pages->addWidget(page);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
}

PreviewWindow::~PreviewWindow()
{
    // The reads' watchers go with the window; a read not begun sees the count move and skips.
    ++*m_currentSerial;
}

void PreviewWindow::reloadItems(const QList<QUrl> &items, int index)
{
    m_items = items;
    // With three items, index 7 becomes 2 and -1 becomes 0. An empty list is handled apart, since
    // clamping to an upper bound of -1 is undefined.
    m_index = items.isEmpty() ? 0 : std::clamp(index, 0, int(items.size()) - 1);
    showCurrent();
}

void PreviewWindow::present()
{
    // Only the first showing sets size and place; later ones leave the window as the user arranged
    // it.
    if (!m_placed) {
        m_placed = true;
        resize(kInitialSize);
        WindowPlacement::centreOnScreen(*this);
    }
    show();
    raise();
    activateWindow();
}

void PreviewWindow::showPrevious()
{
    if (m_index > 0) {
        --m_index;
        showCurrent();
    }
}

void PreviewWindow::showNext()
{
    // Moving stops at the last item instead of wrapping round, and an empty list never gets past
    // this test.
    if (m_index + 1 < m_items.size()) {
        ++m_index;
        showCurrent();
    }
}

void PreviewWindow::keyPressEvent(QKeyEvent *event)
{
    // Keys on the numeric pad carry this modifier, and should work like the others. Any real
    // modifier leaves the key to the default handling.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // This stays null for images, icons and the empty page; the scrolling keys are then taken but
    // do nothing.
    QScrollBar *scroll = nullptr;
    if (m_content == Content::text)
        scroll = m_textView->verticalScrollBar();
    else if (m_content == Content::pdf)
        scroll = m_pdfView->verticalScrollBar();

    switch (event->key()) {
    case Qt::Key_Left:
        showPrevious();
        break;
    case Qt::Key_Right:
        showNext();
        break;
    case Qt::Key_Space:
    case Qt::Key_Escape:
        close();
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (scroll) {
            const bool up = event->key() == Qt::Key_Up || event->key() == Qt::Key_PageUp;
            const bool page = event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
            scroll->triggerAction(
                page ? (up ? QAbstractSlider::SliderPageStepSub : QAbstractSlider::SliderPageStepAdd)
                     : (up ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd));
        }
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

// The kind and the visible page have to change together, because keyPressEvent chooses the scroll
// bar by the kind.
void PreviewWindow::setContent(Content content, QWidget *page)
{
    m_content = content;
    m_pages->setCurrentWidget(page);
}

QWidget *PreviewWindow::pageFor(Content content) const
{
    switch (content) {
    case Content::nothing:
        return m_emptyPage;
    case Content::image:
        return m_imageView;
    case Content::pdf:
        return m_pdfView;
    case Content::text:
        return m_textView;
    case Content::icon:
        return m_iconPage;
    }
    // Reached only by a value outside the enum. Leaving out a default case lets the compiler point
    // out a kind added later.
    return m_emptyPage;
}

void PreviewWindow::showCurrent()
{
    // Raised before anything else, even for an empty list, so that no read still under way can
    // fill the views cleared below.
    ++*m_currentSerial;
    m_loading = false;
    m_imageView->setImage({});
    m_pdfView->setDocument(nullptr);
    m_textView->clear();

    if (m_items.isEmpty()) {
        setWindowTitle(QString());
        setContent(Content::nothing, m_emptyPage);
        return;
    }
    const QUrl url = m_items.at(m_index);
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
    const QFileInfo info(path);
    setWindowTitle(info.fileName());
    // A missing file has an empty type, which showIcon replaces with the generic one.
    const QString mime = info.exists() ? ContentTypes::typeForFile(path) : QString();

    // Folders, pipes and other things that are not regular files go to the icon page whatever
    // their type, without being read.
    if (info.isFile() && ContentTypes::conformsToImage(mime))
        startLoading(path, mime, Content::image);
    else if (info.isFile() && ContentTypes::isPdf(mime))
        startLoading(path, mime, Content::pdf);
    else if (info.isFile() && ContentTypes::isText(mime))
        startLoading(path, mime, Content::text);
    else
        showIcon(path, mime);
}

void PreviewWindow::startLoading(const QString &path, const QString &mime, Content expected)
{
    // The box is in device pixels: an available area of 1920 by 1080 at ratio 2 gives 3840 by
    // 2160. The fixed size serves when there is no screen.
    QSize box(4096, 4096);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        box = screen->availableGeometry().size() * screen->devicePixelRatio();
    m_loading = true;
    // The expected page appears at once, still blank, and is filled when the read is done.
    setContent(expected, pageFor(expected));
    const quint64 serial = m_currentSerial->load();
    auto *watcher = new QFutureWatcher<std::shared_ptr<Loaded>>(this);
    // Connected before the future is set, so that a read that finishes very quickly is not missed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, serial, path, mime] {
        watcher->deleteLater();
        if (serial != m_currentSerial->load())
            return; // the window has moved on
        m_loading = false;
        // Nothing when the readers shut down before the file was read.
        const QFuture<std::shared_ptr<Loaded>> read = watcher->future();
        // Asking a future without a result for one is not allowed, so both cases are tested first.
        // A null result leads to the icon page.
        const std::shared_ptr<Loaded> loaded = read.isCanceled() || read.resultCount() == 0 ? nullptr : read.result();
        if (loaded)
            showLoaded(*loaded, path, mime);
        else
            showIcon(path, mime);
    });
    // The job captures copies and not the window, so it can outlive it.
    watcher->setFuture(m_readers.run(
        [loader = m_loader, current = m_currentSerial, serial, path, mime, box]() -> std::shared_ptr<Loaded> {
            if (current->load() != serial)
                return nullptr; // asked for another file meanwhile: not worth reading
            std::shared_ptr<Loaded> loaded = loader(path, mime, box);
            // The document's file goes on to be read on the GUI thread.
            if (loaded && loaded->source)
                loaded->source->moveToThread(nullptr);
            return loaded;
        }));
}

void PreviewWindow::showLoaded(Loaded &loaded, const QString &path, const QString &mime)
{
    switch (loaded.content) {
    case Content::image:
        m_imageView->setImage(loaded.image);
        break;
    case Content::pdf:
        // Qt lets an object be moved only from its own thread, unless it has none. The worker
        // detached the file for this reason, and the GUI thread can now take it over.
        if (loaded.source)
            loaded.source->moveToThread(thread());
        // The sizes were read by the worker, which spares the GUI thread from opening each page
        // for the layout.
        m_pdfView->setDocument(std::move(loaded.document), std::move(loaded.source), loaded.pageSizes);
        break;
    case Content::text:
        m_textView->setPlainText(loaded.text);
        break;
    case Content::nothing:
    case Content::icon:
        showIcon(path, mime);
        // Returns here because showIcon has already set the content and the page.
        return;
    }
    setContent(loaded.content, pageFor(loaded.content));
}

// Runs on a worker thread by default, so it touches no widget and no member of the window. An
// image that fails to read ends as an icon at once, while a PDF that fails still goes on to the
// text test.
std::shared_ptr<PreviewWindow::Loaded> PreviewWindow::load(const QString &path, const QString &mime, const QSize &box)
{
    auto loaded = std::make_shared<Loaded>();
    if (ContentTypes::conformsToImage(mime)) {
        loaded->image = ThumbnailGenerator::readImage(path, box);
        if (!loaded->image.isNull())
            loaded->content = Content::image;
        return loaded;
    }
    // The file is read only through UserFile: should it have become a FIFO since it was looked
    // at, opening it by path would wait for a writer.
    if (ContentTypes::isPdf(mime)) {
        if (std::unique_ptr<QFile> file = UserFile::open(path)) {
            // The document reads from the file for as long as it lives, so the two are handed on
            // together. If it is refused below, it is destroyed before the file, being declared
            // after it.
            std::unique_ptr<Poppler::Document> document = Poppler::Document::load(file.get());
            // A document that needs a password, or has no pages, is left to the icon page.
            if (document && !document->isLocked() && document->numPages() > 0) {
                for (int i = 0; i < document->numPages(); ++i) {
                    const std::unique_ptr<Poppler::Page> page = document->page(i);
                    loaded->pageSizes.append(page ? page->pageSizeF() : QSizeF());
                }
                loaded->document = std::move(document);
                loaded->source = std::move(file);
                loaded->content = Content::pdf;
                return loaded;
            }
        }
    }
    if (ContentTypes::isText(mime)) {
        if (const std::optional<QByteArray> bytes = UserFile::read(path, textLimit)) {
            // A character cut at the limit is left out rather than shown broken.
            QStringDecoder decoder(QStringDecoder::Utf8);
            // The decoder holds back the bytes of an unfinished last character for a next call
            // that never comes. If the limit falls after the first of the two bytes of "é", the
            // text ends just before that letter.
            loaded->text = decoder.decode(*bytes);
            loaded->content = Content::text;
        }
    }
    return loaded;
}

// Serves both files with no preview and reads that failed. It looks at the file again, so the size
// shown is the one at this moment.
void PreviewWindow::showIcon(const QString &path, const QString &mime)
{
    const QFileInfo info(path);
    const QString type = mime.isEmpty() ? ContentTypes::genericType() : mime;
    m_iconLabel->setPixmap(FileIcons::icon(type).pixmap(QSize(kIconSide, kIconSide)));
    m_nameLabel->setText(info.fileName());
    m_kindLabel->setText(ContentTypes::description(type));
    // Anything but a regular file leaves the size empty, which also clears the size of the file
    // shown before.
    m_sizeLabel->setText(info.isFile() ? ByteCountFormat::string(info.size()) : QString());
    setContent(Content::icon, m_iconPage);
}

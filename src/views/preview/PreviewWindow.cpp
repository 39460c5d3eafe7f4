#include "views/preview/PreviewWindow.h"

#include "domain/ByteCountFormat.h"
#include "platform/core/ContentTypes.h"
#include "platform/core/UserFile.h"
#include "platform/desktop/FileIcons.h"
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
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <poppler-qt6.h>

namespace {

constexpr QSize kInitialSize(760, 560);
constexpr int kIconSide = 128;

QPointer<PreviewWindow> &sharedWindow()
{
    static QPointer<PreviewWindow> window;
    return window;
}

} // namespace

PreviewWindow::PreviewWindow(QWidget *parent) : QWidget(parent, Qt::Tool)
{
    setFocusPolicy(Qt::StrongFocus);
    m_decoder.setMaxThreadCount(1);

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

    for (QWidget *page : {m_emptyPage, static_cast<QWidget *>(m_imageView), static_cast<QWidget *>(m_pdfView),
                          static_cast<QWidget *>(m_textView), m_iconPage})
        m_pages->addWidget(page);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
}

PreviewWindow::~PreviewWindow()
{
    m_decoder.waitForDone();
}

PreviewWindow &PreviewWindow::shared()
{
    QPointer<PreviewWindow> &window = sharedWindow();
    if (!window) {
        window = new PreviewWindow;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
    }
    return *window;
}

PreviewWindow *PreviewWindow::existing()
{
    return sharedWindow().data();
}

void PreviewWindow::install()
{
    PreviewPanel::installProvider([](bool make) -> PreviewPanel * { return make ? &shared() : existing(); });
}

void PreviewWindow::reloadItems(const QList<QUrl> &items, int index)
{
    m_items = items;
    m_index = items.isEmpty() ? 0 : std::clamp(index, 0, int(items.size()) - 1);
    showCurrent();
}

void PreviewWindow::present()
{
    if (!m_placed) {
        m_placed = true;
        resize(kInitialSize);
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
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
    if (m_index + 1 < m_items.size()) {
        ++m_index;
        showCurrent();
    }
}

void PreviewWindow::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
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

void PreviewWindow::setContent(Content content, QWidget *page)
{
    m_content = content;
    m_pages->setCurrentWidget(page);
}

void PreviewWindow::showCurrent()
{
    ++m_serial;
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
    const QString mime = info.exists() ? ContentTypes::typeForFile(path) : QString();

    if (info.isFile() && ContentTypes::conformsToImage(mime)) {
        showImage(path, mime);
        return;
    }
    // The file is read only through UserFile: should it have become a FIFO since it was looked
    // at, opening it by path would wait for a writer.
    if (info.isFile() && ContentTypes::isPdf(mime)) {
        if (std::unique_ptr<QFile> file = UserFile::open(path)) {
            std::unique_ptr<Poppler::Document> document = Poppler::Document::load(file.get());
            if (document && !document->isLocked() && document->numPages() > 0) {
                m_pdfView->setDocument(std::move(document), std::move(file));
                setContent(Content::pdf, m_pdfView);
                return;
            }
        }
    }
    if (info.isFile() && ContentTypes::isText(mime)) {
        if (const std::optional<QByteArray> bytes = UserFile::read(path, textLimit)) {
            // A character cut at the limit is left out rather than shown broken.
            QStringDecoder decoder(QStringDecoder::Utf8);
            const QString text = decoder.decode(*bytes);
            m_textView->setPlainText(text);
            setContent(Content::text, m_textView);
            return;
        }
    }
    showIcon(path, mime);
}

void PreviewWindow::showImage(const QString &path, const QString &mime)
{
    QSize box(4096, 4096);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        box = screen->availableGeometry().size() * screen->devicePixelRatio();
    m_loading = true;
    setContent(Content::image, m_imageView);
    const quint64 serial = m_serial;
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, serial, path, mime] {
        watcher->deleteLater();
        if (serial != m_serial)
            return; // the window has moved on
        m_loading = false;
        const QImage image = watcher->result();
        if (image.isNull())
            showIcon(path, mime);
        else
            m_imageView->setImage(image);
    });
    watcher->setFuture(QtConcurrent::run(&m_decoder, ThumbnailGenerator::readImage, path, box));
}

void PreviewWindow::showIcon(const QString &path, const QString &mime)
{
    const QFileInfo info(path);
    const QString type = mime.isEmpty() ? ContentTypes::genericType() : mime;
    m_iconLabel->setPixmap(FileIcons::icon(type).pixmap(QSize(kIconSide, kIconSide)));
    m_nameLabel->setText(info.fileName());
    m_kindLabel->setText(ContentTypes::description(type));
    m_sizeLabel->setText(info.isFile() ? ByteCountFormat::string(info.size()) : QString());
    setContent(Content::icon, m_iconPage);
}

#pragma once

#include <QFutureWatcher>
#include <QList>
#include <QUrl>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

#include "preview/PreviewPanel.h"

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class PreviewImageView;
class PreviewPdfView;
class WorkerPool;

// The application's preview window: one at a time for the whole app, showing a list of files
// one by one. Images, the pages of a PDF and the beginning of a text file are shown as they
// are; anything else as a large icon with its name, kind and size. Files are read off the GUI
// thread, so a large or slow file never stalls the window; when the window moves on before a
// file has been read, that file is dropped and the newer one shown. Left and Right go to the
// previous and next file; Space and Escape close the window.
class PreviewWindow : public QWidget, public PreviewPanel
{
    Q_OBJECT

public:
    // What the window shows for the current file.
    enum class Content { nothing, image, pdf, text, icon };

    // The most of a text file that is shown.
    static constexpr qint64 textLimit = 256 * 1024;

    // A file read for showing, made off the GUI thread (see load()).
    struct Loaded;
    // Reads one file for showing, on a worker thread: its path, its content type and the
    // largest picture wanted (device pixels).
    using Loader = std::function<std::shared_ptr<Loaded>(const QString &path, const QString &mime, const QSize &box)>;

    // The window reads files with `loader`, the default one being load(), on `readers`: the
    // app's I/O executor, whose many threads let a file that is slow to read not hold up the next
    // one asked for. `readers` outlives the window.
    explicit PreviewWindow(WorkerPool &readers, QWidget *parent = nullptr, Loader loader = {});
    // Returns at once: a read still under way ends on its pool, unwaited, and its file goes
    // nowhere; those not begun are skipped.
    ~PreviewWindow() override;

    // Reads a file for showing, on any thread: an image as large as fits into `box` (refused
    // when it declares too many pixels), a PDF's document and page sizes, or the first
    // `textLimit` bytes of a text file; for anything else, or a file that can't be read that
    // way, what shows its icon.
    static std::shared_ptr<Loaded> load(const QString &path, const QString &mime, const QSize &box);

    void reloadItems(const QList<QUrl> &items, int index) override;
    bool isPanelVisible() const override { return isVisible(); }
    void present() override;
    void closePanel() override { close(); }

    const QList<QUrl> &items() const { return m_items; }
    int currentIndex() const { return m_index; }
    Content content() const { return m_content; }
    // True while the current file is still being read.
    bool isLoading() const { return m_loading; }

    // For checking what the window shows.
    PreviewImageView *imageView() const { return m_imageView; }
    PreviewPdfView *pdfView() const { return m_pdfView; }
    QPlainTextEdit *textView() const { return m_textView; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *kindLabel() const { return m_kindLabel; }
    QLabel *sizeLabel() const { return m_sizeLabel; }

    void showPrevious();
    void showNext();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showCurrent();
    void showIcon(const QString &path, const QString &mime);
    void startLoading(const QString &path, const QString &mime, Content expected);
    void showLoaded(Loaded &loaded, const QString &path, const QString &mime);
    void setContent(Content content, QWidget *page);
    QWidget *pageFor(Content content) const;

    QList<QUrl> m_items;
    int m_index = 0;
    Content m_content = Content::nothing;
    bool m_loading = false;
    bool m_placed = false;
    // Counts the requests: tells a file read for an earlier one from the current one, and lets
    // the readers skip a read queued for an earlier one.
    std::shared_ptr<std::atomic<quint64>> m_currentSerial;
    Loader m_loader;

    QStackedWidget *m_pages = nullptr;
    QWidget *m_emptyPage = nullptr;
    PreviewImageView *m_imageView = nullptr;
    PreviewPdfView *m_pdfView = nullptr;
    QPlainTextEdit *m_textView = nullptr;
    QWidget *m_iconPage = nullptr;
    QLabel *m_iconLabel = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_kindLabel = nullptr;
    QLabel *m_sizeLabel = nullptr;
    WorkerPool &m_readers;
};

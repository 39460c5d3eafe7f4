#pragma once

#include <QFutureWatcher>
#include <QList>
#include <QThreadPool>
#include <QUrl>
#include <QWidget>

#include "preview/PreviewPanel.h"

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class PreviewImageView;
class PreviewPdfView;

// The application's preview window: one at a time for the whole app, showing a list of files
// one by one. Images (decoded off the GUI thread), the pages of a PDF and the beginning of a
// text file are shown as they are; anything else as a large icon with its name, kind and
// size. Left and Right go to the previous and next file; Space and Escape close the window.
class PreviewWindow : public QWidget, public PreviewPanel
{
    Q_OBJECT

public:
    // What the window shows for the current file.
    enum class Content { nothing, image, pdf, text, icon };

    // The most of a text file that is shown.
    static constexpr qint64 textLimit = 256 * 1024;

    explicit PreviewWindow(QWidget *parent = nullptr);
    ~PreviewWindow() override;

    // The shared window, made on first use and deleted when the application quits.
    static PreviewWindow &shared();
    static PreviewWindow *existing();
    // Makes the shared window the one that PreviewCoordinator shows files in.
    static void install();

    void reloadItems(const QList<QUrl> &items, int index) override;
    bool isPanelVisible() const override { return isVisible(); }
    void present() override;
    void closePanel() override { close(); }

    const QList<QUrl> &items() const { return m_items; }
    int currentIndex() const { return m_index; }
    Content content() const { return m_content; }
    // True while an image is still being decoded.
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
    void showImage(const QString &path, const QString &mime);
    void setContent(Content content, QWidget *page);

    QList<QUrl> m_items;
    int m_index = 0;
    Content m_content = Content::nothing;
    bool m_loading = false;
    bool m_placed = false;
    quint64 m_serial = 0; // tells a decoded image for an earlier file from the current one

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
    QThreadPool m_decoder;
};

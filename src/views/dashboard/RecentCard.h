#pragma once

#include "domain/FileRecord.h"

#include <QImage>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>

class LibraryCommands;
class ResultsState;
class QPainter;
class QToolButton;

// One card of the dashboard's recent files: the file's thumbnail (edge to edge for images and
// videos, fitted on a padded well otherwise; the file's icon until a thumbnail arrives), its
// name, "PDF · 2.4 MB · Today, 9:41 AM", and an actions button that opens the file menu.
//
// The thumbnail is asked for once per file while the card is visible. A card can be given
// another file; a thumbnail that arrives for the file it showed before is dropped.
class RecentCard : public QWidget
{
    Q_OBJECT

public:
    // `results` says when the thumbnails were emptied; `commands` gives the card's picture.
    RecentCard(const ResultsState &results, LibraryCommands &commands, std::shared_ptr<FileRecord> file,
               QWidget *parent = nullptr);

    const std::shared_ptr<FileRecord> &file() const { return m_file; }
    // Shows another file (or the same one, changed); the picture stays until the new one comes.
    void setFile(std::shared_ptr<FileRecord> file);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // Selection mode's check mark: shown, and on when the file is selected.
    bool showsSelectionCheck() const { return m_showsCheck; }
    void setShowsSelectionCheck(bool shown);
    bool hovering() const { return m_hovering; }

    const std::optional<QImage> &image() const { return m_image; }
    QToolButton *actionsButton() const { return m_actions; }
    // The actions button's current opacity: full while hovered or selected, faint otherwise.
    qreal actionsOpacity() const;

    // Images and videos fill their thumbnail area.
    static bool fills(const FileRecord &file);
    // "PDF · 2.4 MB · Today, 9:41 AM"; a file without extension starts with " · ".
    static QString metaLine(const FileRecord &file);

    // The thumbnail asked for, in device-independent pixels.
    static constexpr qreal kThumbnailPoints = 480;
    static constexpr int kThumbnailHeight = 132;
    static constexpr int kPadding = 10;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The actions button was pressed; the host shows the file menu at `globalPos`.
    void actionsRequested(const QPoint &globalPos);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The card's frame under its picture (shadow, fill, border, the thumbnail's area) and the
    // thumbnail's border over it.
    enum class ChromeLayer { under, over };

    void paintChrome(QPainter &painter, ChromeLayer layer) const;
    void drawChrome(QPainter &painter, ChromeLayer layer) const;
    void loadThumbnail();
    void updateActions();
    QRect cardRect() const;
    QRect thumbnailRect() const;

    LibraryCommands &m_commands;
    std::shared_ptr<FileRecord> m_file;
    std::optional<QImage> m_image;
    // The file (and its version) the last thumbnail was asked for.
    std::optional<QString> m_requestedKey;
    bool m_selected = false;
    bool m_showsCheck = false;
    bool m_hovering = false;
    QToolButton *m_actions;
};

#pragma once

#include "domain/FileRecord.h"

#include <QWidget>

#include <memory>

class QToolButton;

// One row of the dashboard's "Recently downloaded" table: the file's icon and name, where it
// came from, its size, when it arrived, and a button for the file menu. Highlighted while the
// file is selected.
class HomeDownloadRow : public QWidget
{
    Q_OBJECT

public:
    // The widths of the fixed columns and of the gaps, shared with the table's header.
    static constexpr int kSourceWidth = 120;
    static constexpr int kSizeWidth = 72;
    static constexpr int kDateWidth = 150;
    static constexpr int kActionsWidth = 22;
    static constexpr int kColumnGap = 12;
    static constexpr int kInsetH = 12;
    // The Name column never gets narrower than this.
    static constexpr int kNameMinimumWidth = 100;
    static constexpr int kIconSide = 22;
    static constexpr int kIconGap = 8;

    // The narrowest a row (and the header) can be, with or without the Source column.
    static constexpr int minimumWidth(bool withSource)
    {
        const int fixed = kSizeWidth + kDateWidth + kActionsWidth + (withSource ? kSourceWidth + kColumnGap : 0);
        return 2 * kInsetH + kIconSide + kIconGap + kNameMinimumWidth + fixed + 3 * kColumnGap;
    }

    explicit HomeDownloadRow(std::shared_ptr<FileRecord> file, QWidget *parent = nullptr);

    const std::shared_ptr<FileRecord> &file() const { return m_file; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QToolButton *actionsButton() const { return m_actions; }
    QWidget *nameLabel() const { return m_name; }
    // Where the table is narrow it drops the Source column.
    void setSourceShown(bool shown);

    // The Downloaded column: the arrival's medium date and short time.
    static QString downloadedText(const FileRecord &file);

Q_SIGNALS:
    void actionsRequested(const QPoint &globalPos);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updateActionsIcon();

    std::shared_ptr<FileRecord> m_file;
    bool m_selected = false;
    QToolButton *m_actions;
    QWidget *m_name;
    QWidget *m_sourceCell;
};

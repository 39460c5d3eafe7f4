#pragma once

#include "domain/CleanupCard.h"

#include <QAbstractButton>

class CardChrome;
class LineLimitedLabel;
class QLabel;

// One clean-up suggestion as a large button: its title and symbol, its total size, the number
// of files and, when shown, the rule in one or two lines, on the card chrome. A click runs
// clicked(); the card itself does nothing to the files.
class CleanupCardView : public QAbstractButton
{
    Q_OBJECT

public:
    explicit CleanupCardView(const CleanupCard &card, bool showsDetail = true, QWidget *parent = nullptr);

    const CleanupCard &card() const { return m_card; }
    CardChrome *chrome() const { return m_chrome; }

    // "1 file", else the count with the locale's grouping and " files".
    static QString countText(qint64 count);
    // The title, the size and the plain count: "Large files, 1.2 GB, 1234 files".
    static QString accessibleText(const CleanupCard &card);

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateColours();

    CleanupCard m_card;
    CardChrome *m_chrome = nullptr;
    QLabel *m_symbol = nullptr;
    LineLimitedLabel *m_detail = nullptr;
};

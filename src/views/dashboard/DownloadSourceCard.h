#pragma once

#include "domain/DownloadSourceGroup.h"

#include <QAbstractButton>

class LineLimitedLabel;
class QLabel;

// One download source as a card button: a globe, the host in up to two lines, and the number
// of files with their total size. A click runs clicked().
class DownloadSourceCard : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int kCornerRadius = 14;
    static constexpr qreal kBorderOpacity = 0.55;

    explicit DownloadSourceCard(const DownloadSourceGroup &group, QWidget *parent = nullptr);

    const QString &host() const { return m_host; }

    // "1,234 · 5.6 MB": the count with the locale's grouping, a middle dot and the size.
    static QString summaryText(qint64 count, qint64 byteSize);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateSymbol();

    QString m_host;
    QLabel *m_globe = nullptr;
    LineLimitedLabel *m_hostLabel = nullptr;
};

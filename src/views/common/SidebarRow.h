#pragma once

#include "domain/Tint.h"

#include <QAbstractButton>
#include <QString>

#include <optional>

class QHBoxLayout;
class QLabel;

// One navigation row of the sidebar: a tinted symbol, the title, an optional count (shown when
// above 0, with the locale's grouping) and an optional trailing widget (a folder's badge). The
// whole row is clickable; its only highlight is the background the sidebar gives it.
class SidebarRow : public QAbstractButton
{
    Q_OBJECT

public:
    enum class Highlight { none, light, strong };

    SidebarRow(const QString &title, const QString &symbol, Tint tint, QWidget *parent = nullptr);

    void setCount(std::optional<qint64> count);
    // The count's text, empty when none is shown.
    QString countText() const;
    void setHighlight(Highlight highlight);
    Highlight highlight() const { return m_highlight; }
    // Puts a widget after the title (replacing any earlier one); null removes it.
    void setTrailing(QWidget *widget);
    QWidget *trailing() const { return m_trailing; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateSymbol();

    QString m_symbol;
    Tint m_tint;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_count;
    QHBoxLayout *m_layout;
    QWidget *m_trailing = nullptr;
    Highlight m_highlight = Highlight::none;
};

#pragma once

#include "clipboard/views/ClipFilter.h"

#include <QAbstractButton>
#include <QColor>
#include <QIcon>

#include <optional>

// One row of the clipboard sidebar: a glyph (an application's icon, else a coloured dot, else a
// symbol, else nothing) in a column of its own, the title and the number of clips. The whole
// row takes clicks; a highlighted row lies on the strong selection fill.
class ClipSidebarRow : public QAbstractButton
{
    Q_OBJECT

public:
    ClipSidebarRow(const ClipFilter &filter, const QString &title, QWidget *parent = nullptr);

    const ClipFilter &filter() const { return m_filter; }
    QString title() const { return text(); }

    void setSymbol(const QString &symbol) { m_symbol = symbol; }
    void setAppIcon(const std::optional<QIcon> &icon) { m_appIcon = icon; }
    void setDot(const std::optional<QColor> &dot) { m_dot = dot; }
    const QString &symbol() const { return m_symbol; }
    bool hasAppIcon() const { return m_appIcon.has_value(); }
    const std::optional<QColor> &dot() const { return m_dot; }

    void setCount(int count);
    int count() const { return m_count; }

    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ClipFilter m_filter;
    QString m_symbol;
    std::optional<QIcon> m_appIcon;
    std::optional<QColor> m_dot;
    int m_count = 0;
    bool m_highlighted = false;
};

#pragma once

#include <QWidget>

class QToolButton;

// A titled section that opens and closes: a header with a disclosure arrow and the title, and
// the content below it while open.
class DisclosureSection : public QWidget
{
    Q_OBJECT

public:
    DisclosureSection(const QString &title, QWidget *content, QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QToolButton *header() const { return m_header; }
    QWidget *content() const { return m_content; }

Q_SIGNALS:
    // Only when the user opens or closes the section.
    void toggled(bool expanded);

private:
    QToolButton *m_header = nullptr;
    QWidget *m_content = nullptr;
    bool m_expanded = false;
};

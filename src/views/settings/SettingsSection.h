#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// One section of a settings form: an optional header, a rounded card of rows with hairlines
// between them, and an optional footnote under it.
class SettingsSection : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsSection(const QString &header = {}, const QString &footer = {}, QWidget *parent = nullptr);

    // Appends a row to the card; the section takes it.
    void addRow(QWidget *row);
    // Appends a read-only row: the title at the left, the value at the right. Returns the value.
    QLabel *addValueRow(const QString &title, const QString &value);
    // Appends a switch with its title.
    QCheckBox *addSwitch(const QString &title);
    // Removes and deletes the rows from `first` on.
    void removeRows(int first);
    int rowCount() const { return int(m_rows.size()); }
    QWidget *row(int index) const { return m_rows.value(index); }

    QLabel *headerLabel() const { return m_header; }
    // Shows a symbol before the header's text (a section made with a header only).
    void setHeaderSymbol(const QString &symbol);
    QLabel *footerLabel() const { return m_footer; }

    // A row of a title and a value, for rows that are not appended at once.
    static QWidget *valueRow(const QString &title, const QString &value, QLabel **valueLabel = nullptr);
    // A plain row holding a horizontal layout, with the form's margins.
    static QWidget *layoutRow(class QHBoxLayout **layout);
    // Shows a button that destroys something in the red of the window's palette.
    static void markDestructive(class QAbstractButton *button);
    // The scrolling page of a tab, holding `sections` from the top with the form's padding.
    static QScrollArea *page(const QList<QWidget *> &sections, const QString &objectName);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Gives the card's check boxes an edge that stands out from the card in either appearance.
    void outlineCheckBoxes();

    QLabel *m_headerIcon = nullptr;
    QLabel *m_header = nullptr;
    QLabel *m_footer = nullptr;
    QWidget *m_card = nullptr;
    QVBoxLayout *m_cardLayout = nullptr;
    QList<QWidget *> m_rows;
};

#pragma once

#include <QFont>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

#include "shelf/views/ShelfViewServices.h"

class QCheckBox;

class ShelfStore;
class ShelfViewState;

// A shelf's name as a small button: a dot in the shelf's colour (none for graphite), the name
// and a chevron. A click sets the shared state's `renaming`, which opens a popover under the
// button with the name, the colour swatches and, for shelves other than the clipboard's, the
// "Keep in Tray" switch. The colour and the pin apply at once; the name when the popover
// closes, trimmed and cut to 40 characters (a blank name keeps the old one). Closing the
// popover by any means clears `renaming`.
class ShelfNameField : public QToolButton
{
    Q_OBJECT

public:
    static constexpr int kMaxNameLength = 40;
    static constexpr int kEditorWidth = 236;

    ShelfNameField(ShelfStore &shelf, ShelfViewState &state, ShelfViewServices services, const QFont &font,
                   QWidget *parent = nullptr);
    ~ShelfNameField() override;

    // The name a draft gives: trimmed and cut to 40 characters; none when that leaves nothing.
    static std::optional<QString> committedName(const QString &draft);

    // The popover while it is open (its line edit is "shelfNameEditor", the swatches
    // "swatch-<colour>", the switch "keepInTray").
    QFrame *popover() const { return m_popover; }
    // Whether the name is drawn in the primary colour (with the headline font) or the secondary.
    bool isPrimary() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void openEditor();
    void closeEditor();
    void commit();

    QPointer<ShelfStore> m_shelf;
    QPointer<ShelfViewState> m_state;
    ShelfViewServices m_services;
    QPointer<QFrame> m_popover;
    QPointer<QLineEdit> m_editor;
};

/*
 * Lays out one download as a row of cells and paints the selection highlight behind them. The
 * constructor fills the texts and the file icon once, so a changed file needs a new row; what
 * varies afterwards is the selection, the Source cell's visibility and the colour of the actions
 * icon. The fixed widths come from constants that the table's header uses too, which keeps both
 * aligned. For its menu the row just emits a signal with a position, and the listener opens it.
 */
#include "views/dashboard/HomeDownloadRow.h"

#include "domain/ByteCountFormat.h"
#include "domain/DateText.h"
#include "views/dashboard/AppSourceIcon.h"
#include "views/dashboard/HomeLabel.h"
#include "views/dashboard/HomePictures.h"
#include "views/design/Radius.h"
#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

constexpr int kInsetV = 9;

} // namespace

// `file` must not be null: its name, type, source, size and date are read right here.
HomeDownloadRow::HomeDownloadRow(std::shared_ptr<FileRecord> file, QWidget *parent)
    : QWidget(parent), m_file(std::move(file))
{
    setObjectName(QStringLiteral("downloadRow"));
    setAccessibleName(m_file->displayName());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QFont callout = TextStyles::font(TextStyle::callout);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kInsetH, kInsetV, kInsetH, kInsetV);
    row->setSpacing(kColumnGap);

    auto *nameCell = new QHBoxLayout;
    nameCell->setSpacing(kIconGap);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("downloadIcon"));
    icon->setFixedSize(kIconSide, kIconSide);
    HomePictures::showFileIcon(icon, m_file->contentType(), kIconSide);
    nameCell->addWidget(icon);
    auto *name = new HomeLabel(m_file->displayName(), callout, HomeLabel::Tone::primary, this);
    name->setObjectName(QStringLiteral("downloadName"));
    // Elided in the middle, so the start of the name and its extension both stay readable; the
    // tooltip has it in full.
    name->setElideMode(Qt::ElideMiddle);
    name->setToolTip(m_file->displayName());
    // Ignored keeps a long name from widening the row: the label takes whatever width is left,
    // down to kNameMinimumWidth.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setMinimumWidth(kNameMinimumWidth);
    nameCell->addWidget(name, 1);
    m_name = name;
    row->addLayout(nameCell, 1);

    auto *sourceCell = new QWidget(this);
    m_sourceCell = sourceCell;
    // The width is fixed on the cell, not on the text inside, so the icon's 16 pixels and the gap
    // count towards the column's 120.
    sourceCell->setFixedWidth(kSourceWidth);
    auto *sourceRow = new QHBoxLayout(sourceCell);
    sourceRow->setContentsMargins(0, 0, 0, 0);
    sourceRow->setSpacing(6);
    sourceRow->addWidget(new AppSourceIcon(m_file->downloadAgent(), 16, sourceCell));
    auto *source = new HomeLabel(AppSourceIcon::name(m_file->downloadAgent(), m_file->downloadSource()), callout,
                                 HomeLabel::Tone::secondary, sourceCell);
    source->setObjectName(QStringLiteral("downloadSource"));
    source->setElideMode(Qt::ElideRight);
    source->setToolTip(source->text());
    source->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    sourceRow->addWidget(source, 1);
    row->addWidget(sourceCell);

    auto *size = new HomeLabel(ByteCountFormat::string(m_file->byteSize()), callout, HomeLabel::Tone::secondary, this);
    size->setObjectName(QStringLiteral("downloadSize"));
    size->setFixedWidth(kSizeWidth);
    size->setElideMode(Qt::ElideRight);
    row->addWidget(size);

    auto *date = new HomeLabel(downloadedText(*m_file), callout, HomeLabel::Tone::secondary, this);
    date->setObjectName(QStringLiteral("downloadDate"));
    date->setFixedWidth(kDateWidth);
    date->setElideMode(Qt::ElideRight);
    row->addWidget(date);

    m_actions = new QToolButton(this);
    m_actions->setObjectName(QStringLiteral("downloadActions"));
    m_actions->setAutoRaise(true);
    m_actions->setFixedSize(kActionsWidth, kActionsWidth);
    m_actions->setCursor(Qt::PointingHandCursor);
    m_actions->setAccessibleName(QStringLiteral("More actions for ") + m_file->displayName());
    m_actions->setToolTip(QStringLiteral("More actions"));
    updateActionsIcon();
    // The position is the button's bottom-left corner in screen coordinates, so a menu opened
    // there hangs below the button.
    connect(m_actions, &QToolButton::clicked, this,
            [this] { Q_EMIT actionsRequested(m_actions->mapToGlobal(QPoint(0, m_actions->height()))); });
    row->addWidget(m_actions);

    // A file whose folder can't be reached is drawn faint.
    if (m_file->availability() == AvailabilityState::unavailable) {
        auto *faint = new QGraphicsOpacityEffect(this);
        faint->setOpacity(0.55);
        setGraphicsEffect(faint);
    }

    // The texts and icons let the pointer through: a click anywhere on the row is the row's.
    for (QWidget *child : findChildren<QWidget *>()) {
        // The search is recursive and so reaches the labels inside the source cell too. It has to
        // come after the last child is made, or later ones would still catch clicks; the actions
        // button keeps its own.
        if (child != m_actions)
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

QString HomeDownloadRow::downloadedText(const FileRecord &file)
{
    // The file's creation date stands for its arrival.
    return DateText::mediumDateShortTime(file.createdAt());
}

void HomeDownloadRow::setSourceShown(bool shown)
{
    // A hidden cell gives up its place and its gap, 120 + 12 pixels, to the stretching name; the
    // row's minimum width drops from 566 to 434.
    m_sourceCell->setVisible(shown);
}

void HomeDownloadRow::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void HomeDownloadRow::changeEvent(QEvent *event)
{
    // The icon is a picture made in a palette colour, so it doesn't follow a theme change until it
    // is made again.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        updateActionsIcon();
}

void HomeDownloadRow::paintEvent(QPaintEvent *)
{
    // The background is all that is painted here; the cells are child widgets and draw themselves
    // on top.
    if (!m_selected)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), Radius::small, Radius::small);
    painter.fillPath(shape, Surface::selection(palette()));
}

void HomeDownloadRow::updateActionsIcon()
{
    HomePictures::showSymbol(m_actions, QStringLiteral("ellipsis"), 14,
                             HomeLabel::color(HomeLabel::Tone::secondary, palette()));
}

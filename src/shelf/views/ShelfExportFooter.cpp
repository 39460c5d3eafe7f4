/*
 * Three pages, for collecting, exporting and ready, are built once and stacked; afterwards the
 * shelf's signals only switch between them and refill their widgets. A click on a control goes to
 * the shelf, and what it changes comes back through a signal to one of the refresh methods, so the
 * widgets follow the shelf and not the click. The preset and item refreshes both end in the size
 * refresh, which decides whether the two totals jump or count to new sums. That count shares its
 * state with the painter of the totals: the numbers shown now and the sums they are heading for.
 * The pages must exist before colours are applied or a refresh runs, because both reach straight
 * into their labels.
 */
#include "shelf/views/ShelfExportFooter.h"

#include "domain/ByteCountFormat.h"
#include "shelf/model/ShelfStore.h"
#include "shelf/views/MultiFileDragHandle.h"
#include "views/common/BusyIndicator.h"
#include "views/common/ClockAnimation.h"
#include "views/common/MotionSettings.h"
#include "views/design/MenuText.h"
#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/SystemColor.h"
#include "views/design/TextStyle.h"

#include <QActionGroup>
#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// Works on a copy of the label's own palette and sets the colour for the active, inactive and
// disabled groups alike. A colour set this way no longer follows the parent's palette, which is
// why applyColors runs again after each palette change.
void setTextColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The accent-coloured rounded face of the hand-out row.
class HandOutFace : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The fill colour is read from the palette at paint time, so a changed accent shows with the
    // next repaint. Without a pen there is no outline around the fill.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Highlight));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

} // namespace

// The shelf is kept in a QPointer, which turns null when the shelf is destroyed; the slots test it
// before use. Signals report only later changes, so the constructor ends by pulling the current
// state in by hand.
ShelfExportFooter::ShelfExportFooter(ShelfStore &shelf, Clock &clock, Reveal reveal, QWidget *parent)
    : QWidget(parent), m_shelf(&shelf), m_reveal(std::move(reveal)), m_pages(new QStackedWidget(this)),
      m_count(new ClockAnimation(clock, this))
{
    setObjectName(QStringLiteral("exportFooter"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages->setObjectName(QStringLiteral("footerPages"));
    layout->addWidget(m_pages);
    // The pages are made without a parent; adding them to the stack below gives them one. Making
    // them also fills the label and button members that the rest of the class uses unchecked.
    m_exportingPage = makeExportingPage();
    m_preparePage = makePreparePage();
    m_readyPage = makeReadyPage();
    m_pages->addWidget(m_exportingPage);
    m_pages->addWidget(m_preparePage);
    m_pages->addWidget(m_readyPage);

    connect(&shelf, &ShelfStore::phaseChanged, this, &ShelfExportFooter::refreshPhase);
    connect(&shelf, &ShelfStore::presetChanged, this, &ShelfExportFooter::refreshPreset);
    // Setting the check box makes it emit toggled when its state changes, which calls
    // setZipResults with the value the shelf already has. The round trip goes no further on this
    // side, since an unchanged check box emits nothing.
    connect(&shelf, &ShelfStore::zipResultsChanged, this, [this] {
        if (m_shelf)
            m_zip->setChecked(m_shelf->zipResults());
    });
    connect(&shelf, &ShelfStore::itemsChanged, this, &ShelfExportFooter::refreshItems);
    connect(&shelf, &ShelfStore::estimatesChanged, this, &ShelfExportFooter::refreshSizes);
    connect(&shelf, &ShelfStore::failedEstimatesChanged, this, &ShelfExportFooter::refreshSizes);
    connect(&shelf, &ShelfStore::resultsChanged, this, &ShelfExportFooter::refreshResults);
    applyColors();
    // This sets the first totals without a count, as there is no earlier target. The item refresh
    // below then finds the same sums and starts no count either, so the footer opens with still
    // numbers.
    refreshPreset();
    m_zip->setChecked(shelf.zipResults());
    refreshItems();
    refreshResults();
    refreshPhase();
}

QString ShelfExportFooter::progressText(int done, int total)
{
    return QStringLiteral("Preparing %1 of %2…").arg(done).arg(total);
}

QString ShelfExportFooter::exportTitle(qsizetype items)
{
    // Only exactly one item drops the number, so an empty shelf reads "Export 0".
    return items == 1 ? QStringLiteral("Export") : QStringLiteral("Export %1").arg(items);
}

QString ShelfExportFooter::handOutTitle(qsizetype results)
{
    return results == 1 ? QStringLiteral("Drag the file out") : QStringLiteral("Drag all %1 out").arg(results);
}

std::optional<int> ShelfExportFooter::savingPercent(qint64 originalBytes, qint64 outputBytes)
{
    // Without a positive original size there is nothing to divide by, and no percentage is given.
    if (originalBytes <= 0)
        return std::nullopt;
    // From 4000 to 1000 bytes this is (1 − 0.25) × 100 = 75. An output larger than the original
    // gives a negative saving: from 1000 to 1500 it is −50.
    const double saving = (1.0 - double(outputBytes) / double(originalBytes)) * 100.0;
    // From 1000 to 875 bytes the saving is 12.5, which becomes 13; a growth of 12.5 becomes −13.
    return int(std::round(saving)); // halves away from zero
}

QString ShelfExportFooter::badgeText(std::optional<int> percent)
{
    // The test is on the rounded number: a saving of 0.4 % has become 0 and gets no badge, while
    // 0.6 % has become 1 and does. Growth gets none either.
    if (!percent || *percent < 1)
        return {};
    // The sign is the true minus U+2212, not a hyphen. Only %1 is replaced; the percent sign after
    // it stays as text.
    return QStringLiteral("\u2212%1%").arg(*percent);
}

// The text is picked by the preset's id, and every id without a branch of its own falls through to
// the last line. A new preset that alters images therefore needs a branch here, or the menu and
// tooltip will say that its files are copied unchanged.
QString ShelfExportFooter::purpose(const ExportPreset &preset)
{
    if (preset.id == QLatin1String("email"))
        return QStringLiteral("fits email limits, still sharp (2048 px JPEG)");
    if (preset.id == QLatin1String("web"))
        return QStringLiteral("websites and upload forms (1600 px JPEG)");
    if (preset.id == QLatin1String("small"))
        return QStringLiteral("chat and quick sharing (1024 px JPEG)");
    if (preset.id == QLatin1String("png"))
        return QStringLiteral("lossless, crisp text and transparency (full size)");
    if (preset.id == QLatin1String("heic"))
        return QStringLiteral("full quality at about half the size (Apple devices)");
    return QStringLiteral("no changes, copied as they are");
}

// applyColors sets palettes on child labels and not on the footer itself, so it does not bring
// this event back to the footer.
void ShelfExportFooter::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void ShelfExportFooter::applyColors()
{
    const QColor secondary = SystemColors::tint(Tint::secondary, palette());
    for (QLabel *label : {m_progressText, m_presetDetail, m_measuringText, m_originalTotal})
        setTextColor(label, secondary);
    setTextColor(m_badge, SystemColors::color(SystemColor::green, palette()));
    const QColor tertiary = Surface::withOpacity(palette().color(QPalette::WindowText), 0.3);
    // The arrow is a picture with its colour baked in, so it has to be drawn anew where the text
    // labels only need a new palette.
    m_arrow->setPixmap(Symbol::pixmap(QStringLiteral("arrow.right"), 10, tertiary));
}

// Acts only while the prepare page is in front and its button can be used. Going through click()
// runs the same slot as the mouse does; false tells the caller that nothing was done.
bool ShelfExportFooter::runDefaultAction()
{
    if (m_pages->currentWidget() != m_preparePage || !m_export->isEnabled())
        return false;
    m_export->click();
    return true;
}

QWidget *ShelfExportFooter::currentPage() const
{
    return m_pages->currentWidget();
}

QWidget *ShelfExportFooter::makeExportingPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("exportingFooter"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    m_progress = new QProgressBar(page);
    m_progress->setObjectName(QStringLiteral("exportProgress"));
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(6);
    m_progressText = new QLabel(page);
    m_progressText->setObjectName(QStringLiteral("progressText"));
    m_progressText->setFont(QFont(TextStyles::font(TextStyle::caption)));
    // Equal stretches above and below keep the bar and its text in the middle of the page,
    // whatever height the stack gives it.
    column->addStretch();
    column->addWidget(m_progress);
    column->addWidget(m_progressText, 0, Qt::AlignHCenter);
    column->addStretch();
    return page;
}

// Lays out two rows: preset and Zip above, sizes and Export below. The measuring widget and the
// totals both sit at the left of the second row, and refreshSizes shows one of them at a time.
QWidget *ShelfExportFooter::makePreparePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("prepareFooter"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto *first = new QHBoxLayout;
    m_presetPicker = new QToolButton(page);
    m_presetPicker->setObjectName(QStringLiteral("presetPicker"));
    // The button has no action of its own, so a press opens the menu at once.
    m_presetPicker->setPopupMode(QToolButton::InstantPopup);
    m_presetPicker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *menu = new QMenu(m_presetPicker);
    menu->setObjectName(QStringLiteral("presetMenu"));
    // A menu is a window of its own and would not take over its parent's font and palette without
    // this attribute.
    menu->setAttribute(Qt::WA_WindowPropagation);
    menu->addSection(QStringLiteral("Prepare for"));
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    // Each action carries its preset's id as data, which refreshPreset compares to place the check
    // mark. The slot captures a copy of the whole preset, because the loop variable is gone by the
    // time the user picks one.
    for (const ExportPreset &preset : ExportPreset::all()) {
        QAction *action = menu->addAction(menuText(preset.name + QStringLiteral(" \u2014 ") + purpose(preset)));
        action->setCheckable(true);
        action->setData(preset.id);
        group->addAction(action);
        // triggered fires when the user picks the action but not on setChecked, so refreshPreset
        // can move the check mark without setting the preset again.
        connect(action, &QAction::triggered, this, [this, preset] {
            if (m_shelf)
                m_shelf->setPreset(preset);
        });
    }
    menu->addSeparator();
    // A disabled entry serves as a line of explanation. It is not checkable, so refreshPreset
    // passes over it.
    QAction *note = menu->addAction(
        QStringLiteral("Only images change. Other files are copied as they are; originals are never touched."));
    note->setEnabled(false);
    m_presetPicker->setMenu(menu);
    first->addWidget(m_presetPicker);
    m_presetDetail = new QLabel(page);
    m_presetDetail->setObjectName(QStringLiteral("presetDetail"));
    m_presetDetail->setFont(TextStyles::font(TextStyle::caption));
    first->addWidget(m_presetDetail);
    first->addStretch();
    m_zip = new QCheckBox(QStringLiteral("Zip"), page);
    m_zip->setObjectName(QStringLiteral("zipToggle"));
    m_zip->setFont(TextStyles::font(TextStyle::callout));
    connect(m_zip, &QCheckBox::toggled, this, [this](bool on) {
        if (m_shelf)
            m_shelf->setZipResults(on);
    });
    first->addWidget(m_zip);
    column->addLayout(first);

    auto *second = new QHBoxLayout;
    // Measuring text and totals share this font, so the row keeps its type size when one replaces
    // the other.
    const QFont summaryFont = QFont(TextStyles::font(TextStyle::callout));
    m_measuring = new QWidget(page);
    m_measuring->setObjectName(QStringLiteral("measuring"));
    auto *measuringRow = new QHBoxLayout(m_measuring);
    measuringRow->setContentsMargins(0, 0, 0, 0);
    measuringRow->setSpacing(4);
    m_busy = new BusyIndicator(m_measuring);
    measuringRow->addWidget(m_busy);
    m_measuringText = new QLabel(QStringLiteral("Measuring…"), m_measuring);
    m_measuringText->setFont(summaryFont);
    measuringRow->addWidget(m_measuringText);
    second->addWidget(m_measuring);

    m_totals = new QWidget(page);
    m_totals->setObjectName(QStringLiteral("sizeTotals"));
    auto *totalsRow = new QHBoxLayout(m_totals);
    totalsRow->setContentsMargins(0, 0, 0, 0);
    totalsRow->setSpacing(4);
    m_originalTotal = new QLabel(m_totals);
    m_originalTotal->setObjectName(QStringLiteral("originalTotal"));
    m_originalTotal->setFont(summaryFont);
    m_arrow = new QLabel(m_totals);
    m_outputTotal = new QLabel(m_totals);
    m_outputTotal->setObjectName(QStringLiteral("outputTotal"));
    QFont semibold = summaryFont;
    semibold.setWeight(QFont::DemiBold);
    m_outputTotal->setFont(semibold);
    m_badge = new QLabel(m_totals);
    m_badge->setObjectName(QStringLiteral("savingBadge"));
    m_badge->setFont(TextStyles::font(TextStyle::caption, QFont::DemiBold));
    totalsRow->addWidget(m_originalTotal);
    totalsRow->addWidget(m_arrow);
    totalsRow->addWidget(m_outputTotal);
    totalsRow->addWidget(m_badge);
    second->addWidget(m_totals);
    second->addStretch();
    m_export = new QPushButton(page);
    m_export->setObjectName(QStringLiteral("exportButton"));
    m_export->setMinimumWidth(72);
    m_export->setDefault(true);
    // The slot only asks the shelf to export. The page changes later, when the shelf reports the
    // exporting phase and refreshPhase runs.
    connect(m_export, &QPushButton::clicked, this, [this] {
        if (m_shelf)
            m_shelf->exportItems();
    });
    second->addWidget(m_export);
    column->addLayout(second);
    return page;
}

QWidget *ShelfExportFooter::makeReadyPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("readyFooter"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto *face = new HandOutFace;
    QPalette facePalette = face->palette();
    // The labels placed on the face inherit this white, so the title needs no palette of its own.
    facePalette.setColor(QPalette::WindowText, Qt::white);
    face->setPalette(facePalette);
    auto *faceRow = new QHBoxLayout(face);
    faceRow->setContentsMargins(12, 10, 12, 10);
    faceRow->setSpacing(8);
    auto *hand = new QLabel(face);
    // The symbol is as tall as a line of title text, so it grows and shrinks with the font.
    const int handSide = QFontMetrics(TextStyles::font(TextStyle::title3)).height();
    hand->setPixmap(Symbol::pixmap(QStringLiteral("hand.draw"), handSide, Qt::white));
    faceRow->addWidget(hand, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_handOutTitle = new QLabel(face);
    m_handOutTitle->setObjectName(QStringLiteral("handOutTitle"));
    m_handOutTitle->setFont(TextStyles::font(TextStyle::callout, QFont::DemiBold));
    auto *hint = new QLabel(QStringLiteral("into Mail, Slack, a browser or file manager"), face);
    hint->setObjectName(QStringLiteral("handOutHint"));
    hint->setFont(TextStyles::font(TextStyle::caption));
    QPalette hintPalette = hint->palette();
    // An alpha of 217 out of 255 is about 85 % white, which sets the hint back behind the title.
    hintPalette.setColor(QPalette::WindowText, QColor(255, 255, 255, 217));
    hint->setPalette(hintPalette);
    texts->addWidget(m_handOutTitle);
    texts->addWidget(hint);
    faceRow->addLayout(texts);
    faceRow->addStretch();
    m_handOut = new MultiFileDragHandle(face, page);
    m_handOut->setObjectName(QStringLiteral("handOut"));
    m_handOut->setToolTip(QStringLiteral("Drag the prepared files to any app"));
    m_handOut->setFixedHeight(48);
    column->addWidget(m_handOut);

    auto *row = new QHBoxLayout;
    auto *back = new QPushButton(QStringLiteral("Back"), page);
    back->setObjectName(QStringLiteral("backButton"));
    back->setFlat(true);
    connect(back, &QPushButton::clicked, this, [this] {
        if (m_shelf)
            m_shelf->returnToEditing();
    });
    auto *show = new QPushButton(QStringLiteral("Show in Folder"), page);
    show->setObjectName(QStringLiteral("showInFolderButton"));
    connect(show, &QPushButton::clicked, this, [this] {
        // The callback may be empty, and calling an empty std::function throws.
        if (!m_shelf || !m_reveal)
            return;
        QStringList paths;
        for (const QUrl &url : m_shelf->results())
            paths.append(url.toLocalFile());
        m_reveal(paths);
    });
    auto *save = new QPushButton(QStringLiteral("Save…"), page);
    save->setObjectName(QStringLiteral("saveButton"));
    connect(save, &QPushButton::clicked, this, [this] {
        if (m_shelf)
            m_shelf->save(m_shelf->results());
    });
    for (QPushButton *button : {back, show, save})
        button->setFont(TextStyles::font(TextStyle::callout));
    row->addWidget(back);
    row->addStretch();
    row->addWidget(show);
    row->addWidget(save);
    column->addLayout(row);
    return page;
}

// Brings the page for the shelf's current phase to the front. The exporting page is filled before
// it is shown, so it does not appear with the numbers of an earlier export.
void ShelfExportFooter::refreshPhase()
{
    if (!m_shelf)
        return;
    const ShelfStore::Phase phase = m_shelf->phase();
    switch (phase.kind) {
    case ShelfStore::Phase::Kind::exporting:
        // A total of 0 would make the range 0 to 0, which QProgressBar shows as a busy bar without
        // a position; the range is therefore at least 0 to 1. It is set before the value, which is
        // judged against it.
        m_progress->setRange(0, std::max(phase.total, 1));
        // QProgressBar ignores a value outside its range and would keep the old one. Clamped, 4
        // done of 3 shows a full bar; the text still prints the numbers as they came.
        m_progress->setValue(std::clamp(phase.done, 0, std::max(phase.total, 1)));
        m_progressText->setText(progressText(phase.done, phase.total));
        m_pages->setCurrentWidget(m_exportingPage);
        break;
    case ShelfStore::Phase::Kind::collecting:
        m_pages->setCurrentWidget(m_preparePage);
        break;
    case ShelfStore::Phase::Kind::ready:
        m_pages->setCurrentWidget(m_readyPage);
        break;
    }
}

void ShelfExportFooter::refreshPreset()
{
    if (!m_shelf)
        return;
    const ExportPreset &preset = m_shelf->preset();
    m_presetPicker->setText(menuText(preset.name));
    m_presetPicker->setToolTip(purpose(preset));
    m_presetDetail->setText(preset.detail);
    // Actions are matched by id, since the menu also holds a heading, a separator and the note,
    // none of which is checkable.
    for (QAction *action : m_presetPicker->menu()->actions()) {
        if (action->isCheckable())
            action->setChecked(action->data().toString() == preset.id);
    }
    // The predicted sizes belong to the preset, so they are read again with it.
    refreshSizes();
}

void ShelfExportFooter::refreshItems()
{
    if (!m_shelf)
        return;
    const qsizetype count = m_shelf->items().size();
    // One file alone offers no Zip switch. Hiding it leaves its state as it is, so the choice is
    // there again when a second item arrives.
    m_zip->setVisible(count >= 2);
    m_export->setText(exportTitle(count));
    refreshSizes();
}

// Has three outcomes for the totals: hidden while estimates are missing, counting when the
// predicted output changed, or set at once. A running count towards the same sums is left alone.
void ShelfExportFooter::refreshSizes()
{
    if (!m_shelf)
        return;
    // An item whose estimate failed is settled: the totals are those of the others.
    const bool settled = m_shelf->estimatesSettled();
    m_measuring->setVisible(!settled);
    m_totals->setVisible(settled);
    if (!settled) {
        // Forgetting the target along with the count means that the next settled sums are shown at
        // once, not counted to from figures of before the measuring.
        m_count->stop();
        m_totalsTarget.reset();
        return;
    }
    const qint64 original = m_shelf->totalOriginalBytes();
    const qint64 output = m_shelf->totalOutputBytes();
    // The old target is kept before it is overwritten, because both branches below compare the new
    // sums with it.
    const std::optional<std::pair<qint64, qint64>> before = m_totalsTarget;
    m_totalsTarget = std::pair(original, output);
    // Only a different output starts a count. If just the original changed, the branch below puts
    // both numbers in place at once.
    if (before && before->second != output && !MotionSettings::reduced()) {
        // Counting from what shows now, which may be half-way through an earlier count.
        const qint64 fromOriginal = m_shownOriginal;
        const qint64 fromOutput = m_shownOutput;
        // The start and end values are captured by value, as this function has long returned when
        // the steps run. From 1000 to 400 at progress 0.5 the step shows 1000 + (−600 × 0.5) =
        // 700; a spring at 1.04 is held at 1 and shows 400.
        m_count->start(countMotion(), [this, fromOriginal, fromOutput, original, output](qreal progress) {
            // The numbers never pass the sums, though the spring does.
            const double p = std::clamp(double(progress), 0.0, 1.0);
            showTotals(fromOriginal + std::llround(double(original - fromOriginal) * p),
                       fromOutput + std::llround(double(output - fromOutput) * p));
        });
    } else if (!m_count->isRunning() || !before || *before != *m_totalsTarget) {
        m_count->stop();
        showTotals(original, output);
    }
    // The badge is worked out from the final sums, so it changes at once while the totals beside
    // it still count. Without text it is hidden and takes no room in the row.
    const QString badge = badgeText(savingPercent(original, output));
    m_badge->setText(badge);
    m_badge->setVisible(!badge.isEmpty());
}

// The one place that writes the shown numbers, keeping them in step with the labels. refreshSizes
// takes them as the start of its next count, so totals set in some other way would make that count
// jump.
void ShelfExportFooter::showTotals(qint64 original, qint64 output)
{
    m_shownOriginal = original;
    m_shownOutput = output;
    m_originalTotal->setText(ByteCountFormat::string(original));
    m_outputTotal->setText(ByteCountFormat::string(output));
}

bool ShelfExportFooter::isCounting() const
{
    return m_count->isRunning();
}

// The dragged files and the number in the title are taken from the same results, so the title
// matches what the handle carries.
void ShelfExportFooter::refreshResults()
{
    if (!m_shelf)
        return;
    m_handOut->setUrls(m_shelf->results());
    m_handOutTitle->setText(handOutTitle(m_shelf->results().size()));
}

#include "views/library/MultiSelectionSummary.h"

#include "app/LibraryViewModel.h"
#include "domain/ByteCountFormat.h"
#include "platform/desktop/FileIcons.h"
#include "views/design/Spacing.h"
#include "views/design/SystemColor.h"
#include "views/design/TextStyle.h"
#include "views/common/FileIconFan.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

MultiSelectionSummary::MultiSelectionSummary(LibraryViewModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("multiSelectionSummary"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(Spacing::l, Spacing::l, Spacing::l, Spacing::l);
    layout->setSpacing(Spacing::l);

    m_fan = new FileIconFan(this);
    layout->addWidget(m_fan);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xs);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("selectionCount"));
    m_count->setFont(TextStyles::font(TextStyle::headline));
    texts->addWidget(m_count);
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("selectionTotalSize"));
    m_total->setFont(TextStyles::font(TextStyle::callout));
    m_total->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(m_total);
    layout->addLayout(texts);

    m_buttons = new QWidget(this);
    auto *buttons = new QVBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(Spacing::s);
    layout->addWidget(m_buttons);
    connect(addButton(QStringLiteral("Open"), QStringLiteral("summaryOpen")), &QPushButton::clicked, &m_model,
            [this] { m_model.openSelected(); });
    connect(addButton(QStringLiteral("Preview"), QStringLiteral("summaryPreview")), &QPushButton::clicked,
            &m_model, [this] { m_model.previewSelected(); });
    connect(addButton(QStringLiteral("Show in Folder"), QStringLiteral("summaryShowInFolder")), &QPushButton::clicked,
            &m_model, [this] { m_model.revealSelected(); });
    connect(addButton(QStringLiteral("Copy Paths"), QStringLiteral("summaryCopyPaths")), &QPushButton::clicked,
            &m_model, [this] { m_model.copySelectedPath(); });
    QPushButton *trash = addButton(QStringLiteral("Move to Trash"), QStringLiteral("summaryMoveToTrash"));
    QPalette destructive = trash->palette();
    destructive.setColor(QPalette::ButtonText, SystemColors::color(SystemColor::red, palette()));
    trash->setPalette(destructive);
    connect(trash, &QPushButton::clicked, &m_model, [this] { m_model.requestTrashSelected(); });

    layout->addStretch();

    connect(&m_model, &LibraryViewModel::selectionChanged, this, &MultiSelectionSummary::refresh);
    connect(&m_model, &LibraryViewModel::filesChanged, this, &MultiSelectionSummary::refresh);
    refresh();
}

QPushButton *MultiSelectionSummary::addButton(const QString &title, const QString &name)
{
    auto *button = new QPushButton(title, m_buttons);
    button->setObjectName(name);
    button->setAutoDefault(false);
    m_buttons->layout()->addWidget(button);
    m_buttons->layout()->setAlignment(button, Qt::AlignHCenter);
    return button;
}

void MultiSelectionSummary::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

void MultiSelectionSummary::refresh()
{
    // Hidden, it reads nothing; showing it reads the selection again.
    if (!isVisible())
        return;
    const LibraryViewModel::Records files = m_model.selectedFiles();
    QList<FileIconFan::Entry> icons;
    qint64 totalBytes = 0;
    for (const auto &file : files) {
        totalBytes += file->byteSize();
        if (icons.size() < FileIconFan::kMaximumIcons)
            icons.append({file->id(), FileIcons::icon(file->contentType())});
    }
    m_fan->setEntries(icons);
    m_count->setText(QLocale().toString(qint64(files.size())) + QStringLiteral(" items"));
    m_total->setText(ByteCountFormat::string(totalBytes));
}

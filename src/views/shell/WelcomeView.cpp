/*
 * Builds the first-run screen in the constructor as one centred column: symbol, title, subtitle
 * and hint, then two buttons. Both buttons end in the same chooseFolder signal and differ only in
 * its flag, true for the Downloads button and false for the other. Return and Enter are routed to
 * the Downloads button's click, so keyboard and mouse take the same path. The background is read
 * from the palette at each paint, while the main button's fill is stored in its own palette and
 * has to be set again when the view's palette changes.
 */
#include "views/shell/WelcomeView.h"

#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/SystemColor.h"
#include "views/design/TextStyle.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The parent owns the label. Word wrap is switched on here, and this is what makes the height
// measured for the subtitle depend on its width.
QLabel *centredText(const QString &text, const QString &name, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

WelcomeView::WelcomeView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("welcome"));
    const QColor blue = SystemColors::color(SystemColor::blue, palette());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(28);
    // This stretch and the one added last share the spare height equally, which keeps the column
    // in the vertical middle.
    layout->addStretch();

    auto *symbol = new QLabel(this);
    symbol->setObjectName(QStringLiteral("welcomeSymbol"));
    symbol->setPixmap(Symbol::pixmap(QStringLiteral("square.stack.3d.up.fill"), 52, blue));
    // A style sheet box takes no notice of contents margins: the padding is part of the sheet.
    symbol->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 18px; padding: 18px; }")
                              .arg(Surface::withOpacity(blue, 0.1).name(QColor::HexArgb)));
    m_symbol = symbol;
    layout->addWidget(symbol, 0, Qt::AlignHCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(10);
    texts->addWidget(centredText(QStringLiteral("A clearer view of your files."), QStringLiteral("welcomeTitle"),
                                 TextStyles::font(TextStyle::largeTitle, QFont::DemiBold), this));
    QLabel *subtitle =
        centredText(QStringLiteral("Browse and search folders you choose. Your files stay on your computer."),
                    QStringLiteral("welcomeSubtitle"), TextStyles::font(TextStyle::title3), this);
    // A centred item gets its size hint, which is one line tall for wrapped text: give the
    // label the height of its lines at its width.
    subtitle->setFixedWidth(420);
    // Measured only now because the result depends on the font and the word wrap that centredText
    // has set. A later change of text or font would need a new measurement.
    subtitle->setMinimumHeight(subtitle->heightForWidth(420));
    // A palette role instead of a fixed colour, so the text follows a change of palette without
    // code here.
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(subtitle, 0, Qt::AlignHCenter);
    QLabel *hint = centredText(QStringLiteral("Try searches like “pdfs from last week over 5 mb”."),
                               QStringLiteral("welcomeHint"), TextStyles::font(TextStyle::callout), this);
    hint->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(hint);
    layout->addLayout(texts);

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(12);
    m_downloads = new QPushButton(QStringLiteral("Choose Downloads Folder"), this);
    m_downloads->setObjectName(QStringLiteral("chooseDownloadsButton"));
    m_downloads->setMinimumWidth(240);
    m_downloads->setDefault(true);
    m_downloads->setAutoDefault(true);
    paintProminent();
    connect(m_downloads, &QPushButton::clicked, this, [this] { Q_EMIT chooseFolder(true); });
    buttons->addWidget(m_downloads, 0, Qt::AlignHCenter);

    auto *another = new QPushButton(QStringLiteral("Choose Another Folder"), this);
    another->setObjectName(QStringLiteral("chooseAnotherButton"));
    another->setFlat(true);
    // With auto-default on, this button would take Return as its own click while it has the focus,
    // and keyPressEvent would not see the key.
    another->setAutoDefault(false);
    another->setCursor(Qt::PointingHandCursor);
    another->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }").arg(blue.name()));
    connect(another, &QPushButton::clicked, this, [this] { Q_EMIT chooseFolder(false); });
    buttons->addWidget(another, 0, Qt::AlignHCenter);
    layout->addLayout(buttons);
    layout->addStretch();
}

void WelcomeView::keyPressEvent(QKeyEvent *event)
{
    // Return is the screen's default action, wherever the focus is inside it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Goes through the button instead of emitting chooseFolder directly, so a disabled button
        // also stops the key.
        m_downloads->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WelcomeView::changeEvent(QEvent *event)
{
    // The button's own palette is set from this one, so the base class handles the event first.
    // The null check covers a palette change that arrives before the constructor has made the
    // button. Painting the button changes only the child's palette, so it does not lead back here.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_downloads)
        paintProminent();
}

// Starts from the button's present palette and replaces two roles in the active and inactive
// groups. The disabled group keeps its colours, so a disabled button does not look like the
// accented one.
void WelcomeView::paintProminent()
{
    // The screen's main action is filled with the accent colour, in light and dark alike.
    QPalette prominent = m_downloads->palette();
    const QColor accent = SystemColors::color(SystemColor::blue, palette());
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        prominent.setColor(group, QPalette::Button, accent);
        prominent.setColor(group, QPalette::ButtonText, Qt::white);
    }
    m_downloads->setPalette(prominent);
}

void WelcomeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Surface::content(palette()));
}

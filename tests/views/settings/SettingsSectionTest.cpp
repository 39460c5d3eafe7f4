// A settings card's switches: kept off the card's edge, and outlined so that an unchecked one
// shows in either appearance.

#include "views/settings/SettingsSection.h"
#include "support/Artifacts.h"
#include "views/design/Surface.h"
#include "views/settings/SettingsAppearance.h"

#include <QCheckBox>
#include <QImage>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The largest difference of grey level between the card and a pixel of the box's indicator.
int indicatorContrast(QWidget &window, const QCheckBox &box, const QColor &card)
{
    // initFrom copies the box's rectangle, state, font and palette into the option, so the style
    // places the indicator as it would for this very box. The rectangle comes back in the box's
    // own coordinates and is mapped to the window's below, because the picture is of the whole
    // window.
    QStyleOptionButton option;
    option.initFrom(&box);
    const QRect indicator = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
    const QImage image = window.grab().toImage();
    // The picture is in device pixels while the indicator is measured in logical ones. At a ratio
    // of 2 the logical point (10, 5) is read at pixel (20, 10); unscaled, the loop would look at
    // the wrong place on a dense screen.
    const qreal ratio = image.devicePixelRatio();
    const QPoint origin = box.mapTo(&window, indicator.topLeft());
    int contrast = 0;
    for (int y = 0; y < indicator.height(); ++y) {
        for (int x = 0; x < indicator.width(); ++x) {
            const QColor pixel = image.pixelColor(int((origin.x() + x) * ratio), int((origin.y() + y) * ratio));
            // The maximum is taken, not an average, so a thin outline is enough to count. An
            // indicator painted wholly in the card's colour gives 0.
            contrast = std::max(contrast, std::abs(qGray(pixel.rgb()) - qGray(card.rgb())));
        }
    }
    return contrast;
}

} // namespace

TEST(SettingsSectionTest, UncheckedSwitchesStandOutFromTheCardInEitherAppearance)
{
    for (const QString &appearance : {QStringLiteral("dark"), QStringLiteral("light")}) {
        SCOPED_TRACE(appearance.toStdString());
        QWidget window;
        window.setPalette(*SettingsAppearance::palette(appearance));
        auto *layout = new QVBoxLayout(&window);
        auto *section = new SettingsSection(QStringLiteral("Drag"));
        layout->addWidget(section);
        QCheckBox *box = section->addSwitch(QStringLiteral("Shake the pointer"));
        window.resize(360, 120);
        window.show();
        saveArtifact(window, QStringLiteral("settings-switch-") + appearance);

        // 48 is out of 255 grey levels.
        EXPECT_GE(indicatorContrast(window, *box, Surface::card(window.palette())), 48);
        // The box keeps the form's margin from the card's left edge.
        EXPECT_GE(box->mapTo(section, QPoint(0, 0)).x(), 8);
    }
}

TEST(SettingsSectionTest, SwitchesFollowAChangeOfAppearance)
{
    QWidget window;
    window.setPalette(*SettingsAppearance::palette(QStringLiteral("light")));
    auto *layout = new QVBoxLayout(&window);
    auto *section = new SettingsSection;
    layout->addWidget(section);
    QCheckBox *box = section->addSwitch(QStringLiteral("Keep a history of everything I copy"));
    window.resize(360, 80);
    window.show();

    // The palette changes while the window is already showing, so a switch that took its colours
    // once, when it was made, would fail here: its text would keep the light palette's colour.
    window.setPalette(*SettingsAppearance::palette(QStringLiteral("dark")));
    EXPECT_EQ(box->palette().color(QPalette::WindowText), window.palette().color(QPalette::WindowText));
    EXPECT_GE(indicatorContrast(window, *box, Surface::card(window.palette())), 48);
}

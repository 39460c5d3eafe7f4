// The drop of a file moved to the Trash: its look along the way, with and without reduce
// motion, and the click blocking of a trashing widget.

#include "views/library/TrashDropEffect.h"
#include "library/actions/TrashFeedback.h"
#include "support/LibraryViewFixture.h"
#include "views/common/MotionSettings.h"
#include "views/library/TrashDropAnimation.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QVariantAnimation>
#include <QWidget>

using namespace std::chrono_literals;
using Frame = TrashDropEffect::Frame;

TEST(TrashDropEffectTest, TrashedFileShrinksTiltsSinksAndFades)
{
    EXPECT_EQ(TrashDropEffect::frame(0, false), Frame{});
    const Frame gone = TrashDropEffect::frame(1, false);
    EXPECT_DOUBLE_EQ(gone.scale, 0.25);
    EXPECT_DOUBLE_EQ(gone.rotation, -8);
    EXPECT_DOUBLE_EQ(gone.offsetY, 36);
    EXPECT_DOUBLE_EQ(gone.opacity, 0);
    const Frame halfway = TrashDropEffect::frame(0.5, false);
    EXPECT_DOUBLE_EQ(halfway.scale, 0.625);
    EXPECT_DOUBLE_EQ(halfway.opacity, 0.5);

    // Scaled and turned about the bottom centre, then moved down: the bottom centre only sinks,
    // and the top left corner comes in towards it, turned to the left.
    const QRectF tile(0, 0, 100, 100);
    const QTransform transform = TrashDropEffect::transform(tile, gone);
    const QPointF bottom = transform.map(QPointF(50, 100));
    EXPECT_NEAR(bottom.x(), 50, 1e-9);
    EXPECT_NEAR(bottom.y(), 136, 1e-9);
    const QPointF topLeft = transform.map(QPointF(0, 0));
    const QPointF topRight = transform.map(QPointF(100, 0));
    EXPECT_NEAR(QLineF(topLeft, topRight).length(), 25, 1e-9);
    // Turned counter-clockwise: the top leans left and its right end rises.
    EXPECT_LT(topRight.y(), topLeft.y());
    EXPECT_LT(transform.map(QPointF(50, 0)).x(), 50);
}

TEST(TrashDropEffectTest, ReduceMotionOnlyFades)
{
    const Frame gone = TrashDropEffect::frame(1, true);
    EXPECT_DOUBLE_EQ(gone.scale, 1);
    EXPECT_DOUBLE_EQ(gone.rotation, 0);
    EXPECT_DOUBLE_EQ(gone.offsetY, 0);
    EXPECT_DOUBLE_EQ(gone.opacity, 0);
    EXPECT_TRUE(TrashDropEffect::transform(QRectF(0, 0, 100, 100), gone).isIdentity());

    EXPECT_EQ(TrashDropEffect::duration(false), TrashFeedback::dropDuration);
    EXPECT_EQ(TrashFeedback::dropDuration, 320ms);
    EXPECT_EQ(TrashDropEffect::duration(true), 150ms);
    EXPECT_EQ(TrashDropEffect::easing(false).type(), QEasingCurve::InCubic);
    EXPECT_EQ(TrashDropEffect::easing(true).type(), QEasingCurve::OutCubic);
}

TEST(TrashDropEffectTest, TrashingWidgetTakesNoClicksAndDropsAway)
{
    QWidget parent;
    parent.resize(300, 300);
    auto *card = new QWidget(&parent);
    card->setGeometry(10, 10, 100, 100);
    parent.show();

    TrashDropEffect::apply(card, false, false);
    EXPECT_EQ(card->graphicsEffect(), nullptr); // a resting widget gets no effect at all

    TrashDropEffect::apply(card, true, false);
    auto *effect = qobject_cast<TrashDropEffect *>(card->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(card->testAttribute(Qt::WA_TransparentForMouseEvents));
    (void)QTest::qWaitFor([&] { return qFuzzyCompare(1.0 + effect->progress(), 1.0 + 1.0); }, 5000);
    ASSERT_DOUBLE_EQ(effect->progress(), 1.0);

    TrashDropEffect::apply(card, false, false);
    EXPECT_FALSE(card->testAttribute(Qt::WA_TransparentForMouseEvents));
    (void)QTest::qWaitFor([&] { return qFuzzyCompare(1.0 + effect->progress(), 1.0 + 0.0); }, 5000);
    ASSERT_DOUBLE_EQ(effect->progress(), 0.0);
}

namespace {

// A model whose trashing files the test sets by hand.
class TrashingModel : public ViewTestLibraryModel
{
public:
    using LibraryViewModel::setTrashingFileIDs;
    using ViewTestLibraryModel::ViewTestLibraryModel;
};

} // namespace

TEST(TrashDropAnimationTest, FollowsTheModelsTrashingFiles)
{
    TrashingModel model;
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    TrashDropAnimation animation(model.trash(), model.clock(), false);
    EXPECT_EQ(animation.frameFor(a), Frame{});
    EXPECT_TRUE(animation.takesClicks(a));

    model.setTrashingFileIDs({a});
    EXPECT_TRUE(animation.isRunning());
    EXPECT_FALSE(animation.takesClicks(a));
    EXPECT_TRUE(animation.takesClicks(b));
    EXPECT_EQ(animation.frameFor(b), Frame{});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !animation.isRunning(); }, 5000));
    EXPECT_EQ(animation.frameFor(a), TrashDropEffect::frame(1, false));

    // A second batch drops on its own; the first stays gone.
    model.setTrashingFileIDs({a, b});
    EXPECT_TRUE(animation.isRunning());
    EXPECT_EQ(animation.frameFor(a), TrashDropEffect::frame(1, false));
    EXPECT_GT(animation.frameFor(b).opacity, 0.0);

    // Once the files leave the set they rest again (gone from the lists, or back after a
    // failure).
    model.setTrashingFileIDs({});
    EXPECT_EQ(animation.frameFor(a), Frame{});
    EXPECT_TRUE(animation.takesClicks(b));
}

TEST(TrashDropAnimationTest, ReduceMotionFadesInPlace)
{
    TrashingModel model;
    const QUuid a = QUuid::createUuid();
    TrashDropAnimation animation(model.trash(), model.clock(), true);
    model.setTrashingFileIDs({a});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !animation.isRunning(); }, 5000));
    EXPECT_EQ(animation.frameFor(a), TrashDropEffect::frame(1, true));
    EXPECT_DOUBLE_EQ(animation.frameFor(a).scale, 1);
}

// The desktop's setting is read once and then followed: turning motion down in the user's
// kdeglobals turns the next drop into a fade, and turning it up again moves it again.
TEST(TrashDropEffectTest, DropsFollowTheDesktopsMotionSettingAsItChanges)
{
    const QString path = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("kdeglobals"));
    const auto write = [&path](const QByteArray &contents) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    };
    const auto dropDuration = [](bool trashing) {
        QWidget card;
        TrashDropEffect::apply(&card, trashing);
        const auto *animation =
            card.graphicsEffect() ? card.graphicsEffect()->findChild<QVariantAnimation *>() : nullptr;
        return animation ? animation->duration() : -1;
    };
    write("[KDE]\nAnimationDurationFactor=1\n");
    EXPECT_FALSE(TrashDropEffect::desktopReduceMotion());
    EXPECT_EQ(dropDuration(true), int(TrashFeedback::dropDuration.count()));
    EXPECT_EQ(dropDuration(false), -1); // a resting widget still gets no effect

    write("[KDE]\nAnimationDurationFactor=0\n");
    EXPECT_TRUE(QTest::qWaitFor([] { return TrashDropEffect::desktopReduceMotion(); }, 10'000));
    EXPECT_EQ(dropDuration(true), 150);

    QFile::remove(path);
    EXPECT_TRUE(QTest::qWaitFor([] { return !TrashDropEffect::desktopReduceMotion(); }, 10'000));
    EXPECT_EQ(dropDuration(true), int(TrashFeedback::dropDuration.count()));
}

// The drop runs on the model's clock: a frame mid-way is the eased curve's, the end is exactly
// gone, and with the app's reduced motion (asked when a drop starts) it fades in place.
TEST(TrashDropAnimationTest, DropsOnTheModelsClockAndAsksTheMotionSettingAtEachStart)
{
    ManualClock clock;
    LibraryEnvironment environment;
    environment.clock = &clock;
    TrashingModel model(environment);
    TrashDropAnimation animation(model.trash(), model.clock());
    int frames = 0;
    QObject::connect(&animation, &TrashDropAnimation::frameChanged, [&frames] { ++frames; });
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "moving");
        MotionSettings::setReduced(reduced);
        const QUuid file = QUuid::createUuid();
        frames = 0;
        model.setTrashingFileIDs({file});
        ASSERT_TRUE(animation.isRunning());
        clock.advance(96ms);
        const auto duration = TrashDropEffect::duration(reduced);
        const qreal eased = TrashDropEffect::easing(reduced).valueForProgress(96.0 / double(duration.count()));
        EXPECT_EQ(animation.frameFor(file), TrashDropEffect::frame(eased, reduced));
        EXPECT_GE(frames, 96 / 16) << "a frame a step";
        clock.advance(duration);
        EXPECT_FALSE(animation.isRunning());
        EXPECT_EQ(animation.frameFor(file), TrashDropEffect::frame(1, reduced));
        EXPECT_EQ(animation.frameFor(file).scale, reduced ? 1.0 : TrashDropEffect::trashedScale);
        model.setTrashingFileIDs({});
    }
    MotionSettings::setReduced(false);
}

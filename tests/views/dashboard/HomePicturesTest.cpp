#include <gtest/gtest.h>

#include "views/dashboard/HomePictures.h"
#include "views/dashboard/HomeWarmUp.h"

#include <QLabel>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

QPixmap filled(const QColor &color)
{
    QPixmap pixmap(4, 4);
    pixmap.fill(color);
    return pixmap;
}

} // namespace

TEST(HomePicturesTest, APictureIsMadeOnceAfterTheAskingAndOnlyLivingReceiversHearOfIt)
{
    const QString key = QStringLiteral("test/made-once");
    int made = 0;
    const auto make = [&made] {
        ++made;
        return filled(Qt::red);
    };
    QObject kept;
    auto gone = std::make_unique<QObject>();
    int keptCalls = 0;
    int goneCalls = 0;
    const auto toKept = [&keptCalls](const QPixmap &) { ++keptCalls; };

    // Asked three times by two receivers, one of them twice: nothing is made while asking.
    EXPECT_FALSE(HomePictures::request(key, make, &kept, toKept));
    EXPECT_FALSE(HomePictures::request(key, make, &kept, toKept));
    EXPECT_FALSE(HomePictures::request(key, make, gone.get(), [&goneCalls](const QPixmap &) { ++goneCalls; }));
    EXPECT_EQ(made, 0);
    gone.reset();

    (void)QTest::qWaitFor([&] { return keptCalls == 1; });
    ASSERT_EQ(keptCalls, 1);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(goneCalls, 0);

    // Made once for the rest of the run: handed out at once, never made again.
    const auto again = HomePictures::request(key, make, &kept, toKept);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->toImage().pixelColor(0, 0), QColor(Qt::red));
    // The pictures are made in turns of the event loop: a making would come in the next one.
    QCoreApplication::processEvents();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(keptCalls, 1);
}

TEST(HomePicturesTest, ALabelKeepsThePictureItWasGivenLastWhenAnEarlierOneComesLater)
{
    const QString clock = QStringLiteral("clock");
    // The blue clock is made beforehand; the red one is not.
    QObject asker;
    bool blueMade = false;
    HomePictures::symbol(clock, 16, Qt::blue, nullptr);
    HomePictures::request(
        QStringLiteral("test/after-blue"), [] { return QPixmap(); }, &asker,
        [&blueMade](const QPixmap &) { blueMade = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return blueMade; }));
    const std::optional<QPixmap> blue = HomePictures::symbol(clock, 16, Qt::blue, nullptr);
    ASSERT_TRUE(blue.has_value());

    QLabel label;
    HomePictures::showSymbol(&label, clock, 16, Qt::red);
    HomePictures::showSymbol(&label, clock, 16, Qt::blue);
    EXPECT_EQ(label.pixmap().toImage(), blue->toImage());

    // The red clock is made now; the label still shows the blue one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return HomePictures::symbol(clock, 16, Qt::red, nullptr).has_value(); }));
    EXPECT_EQ(label.pixmap().toImage(), blue->toImage());
}

// A page's first frame comes before the pictures asked for meanwhile; a page that goes before
// painting lets them be made all the same.
TEST(HomePicturesTest, PicturesWaitForTheFirstFrameOfAPageThatAsks)
{
    class Page : public QWidget
    {
    public:
        int *made = nullptr;
        int madeAtFirstPaint = -1;

    protected:
        void paintEvent(QPaintEvent *) override
        {
            if (madeAtFirstPaint < 0)
                madeAtFirstPaint = *made;
        }
    };
    int made = 0;
    const auto make = [&made] {
        ++made;
        return filled(Qt::green);
    };

    // Pictures are made once the warm-up is done: let it end first.
    bool warm = false;
    QObject waiter;
    HomeWarmUp::whenDone(&waiter, [&warm] { warm = true; });
    ASSERT_TRUE(QTest::qWaitFor([&warm] { return warm; }, 10'000));

    Page page;
    page.made = &made;
    page.resize(40, 40);
    HomePictures::holdUntilPainted(&page);
    EXPECT_FALSE(HomePictures::request(QStringLiteral("test/after-frame"), make, nullptr, {}));
    // Turns of the event loop go by before the page paints: nothing is made in them.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    page.grab();
    EXPECT_EQ(page.madeAtFirstPaint, 0);
    (void)QTest::qWaitFor([&] { return made == 1; });
    ASSERT_EQ(made, 1);

    auto gone = std::make_unique<QWidget>();
    HomePictures::holdUntilPainted(gone.get());
    EXPECT_FALSE(HomePictures::request(QStringLiteral("test/after-gone"), make, nullptr, {}));
    gone.reset();
    (void)QTest::qWaitFor([&] { return made == 2; });
    ASSERT_EQ(made, 2);
}

// The warm-up runs once, from the application's start: a waiter hears of its end on the GUI
// thread, and one that comes after the end hears of it at once.
TEST(HomeWarmUpTest, WaitersHearOfTheEndOnTheGuiThread)
{
    bool heard = false;
    QObject waiter;
    HomeWarmUp::whenDone(&waiter, [&heard] {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        heard = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&heard] { return heard; }, 10'000));

    bool late = false;
    HomeWarmUp::whenDone(&waiter, [&late] { late = true; });
    EXPECT_TRUE(late);
}

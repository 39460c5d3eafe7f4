/*
 * Checks how global hot keys are registered, run and released, with a fake grabber in place of the
 * X server. Creating a key gives its closure an id in the registry and offers that id to the
 * grabber; a press then finds the closure by id. The object returned by create owns the
 * registration, so destroying it releases the key. The last tests need no grabber: they cover the
 * registry's id limit, the naming of keys, and the case where no X server exists.
 */
#include <gtest/gtest.h>

#include <QtMessageHandler>

#include "platform/x11/GlobalHotKey.h"
#include "platform/x11/HotKeyRegistry.h"
#include "platform/x11/X11Layers.h"
#include "support/FakeHotKeyGrabber.h"

namespace {

const FakeHotKeyGrabber::Key kShelves{GlobalHotKey::shelfDefault.keyCode, GlobalHotKey::shelfDefault.modifiers};
const FakeHotKeyGrabber::Key kClipboard{9, 0x1800};

} // namespace

TEST(GlobalHotKeyTest, EachKeyRunsOnlyItsOwnClosure)
{
    HotKeyRegistry registry;
    FakeHotKeyGrabber grabber(registry);
    int shelves = 0;
    int clipboard = 0;
    auto shelfKey = GlobalHotKey::create(
        kShelves.first, kShelves.second, [&] { ++shelves; }, registry, &grabber);
    auto clipKey = GlobalHotKey::create(
        kClipboard.first, kClipboard.second, [&] { ++clipboard; }, registry, &grabber);
    ASSERT_TRUE(shelfKey && clipKey);
    // Both keys are grabbed at creation, in that order, before any press.
    EXPECT_EQ(grabber.calls, QStringList({"grabbed Meta+Alt+S", "grabbed Meta+Alt+V"}));

    EXPECT_TRUE(grabber.press(kShelves));
    EXPECT_EQ(shelves, 1);
    EXPECT_EQ(clipboard, 0);
    EXPECT_TRUE(grabber.press(kClipboard));
    EXPECT_EQ(shelves, 1);
    EXPECT_EQ(clipboard, 1);
}

// Released keys are inert at once, ids only grow, and a refused key spends its id.
TEST(GlobalHotKeyTest, IdsCountUpAndAreNeverReused)
{
    HotKeyRegistry registry;
    FakeHotKeyGrabber grabber(registry);
    int runs = 0;
    auto first = GlobalHotKey::create(
        kShelves.first, kShelves.second, [&] { ++runs; }, registry, &grabber);
    ASSERT_TRUE(first);
    const quint32 firstID = first->id();
    EXPECT_GE(firstID, 1u);
    // The same key twice in one process is refused; the second registration's id is spent.
    EXPECT_FALSE(GlobalHotKey::create(
        kShelves.first, kShelves.second, [&] { runs += 100; }, registry, &grabber));
    // The grabber notes each id offered to it, also those it refuses, which is the only way to see
    // the spent one here. If the first id is 1 and the refused one 2, the next key gets at least
    // 3.
    const quint32 refusedID = grabber.offeredIDs.last();
    EXPECT_GT(refusedID, firstID);
    EXPECT_FALSE(registry.dispatch(refusedID));

    first.reset();
    EXPECT_EQ(grabber.calls.last(), "released Meta+Alt+S");
    EXPECT_FALSE(grabber.press(kShelves));
    // A press that was already on its way with the old id must find nothing to run.
    EXPECT_FALSE(registry.dispatch(firstID));
    // Still zero: the refused closure would have added 100, the released one 1.
    EXPECT_EQ(runs, 0);

    auto again = GlobalHotKey::create(
        kShelves.first, kShelves.second, [&] { ++runs; }, registry, &grabber);
    ASSERT_TRUE(again);
    EXPECT_GT(again->id(), refusedID);
    EXPECT_TRUE(grabber.press(kShelves));
    EXPECT_EQ(runs, 1);
}

TEST(GlobalHotKeyTest, AKeyAnotherClientHoldsGivesNoRegistration)
{
    HotKeyRegistry registry;
    FakeHotKeyGrabber grabber(registry);
    // Marks the key as held by someone else, so the grab fails although this process has not
    // registered it.
    grabber.taken.insert(kShelves);
    bool ran = false;
    EXPECT_FALSE(GlobalHotKey::create(
        kShelves.first, kShelves.second, [&] { ran = true; }, registry, &grabber));
    EXPECT_TRUE(grabber.calls.isEmpty());
    // The closure was entered in the registry before the grab was tried, as the offered id shows,
    // so a failed grab has to take it out again.
    EXPECT_FALSE(registry.dispatch(grabber.offeredIDs.last()));
    EXPECT_FALSE(ran);
}

// The registry's lock is not held while a closure runs: it may release its own hot key and
// register another one.
TEST(GlobalHotKeyTest, AClosureMayReleaseItsOwnKeyAndRegisterAnother)
{
    HotKeyRegistry registry;
    FakeHotKeyGrabber grabber(registry);
    std::unique_ptr<GlobalHotKey> shelfKey;
    std::unique_ptr<GlobalHotKey> replacement;
    int runs = 0;
    shelfKey = GlobalHotKey::create(
        kShelves.first, kShelves.second,
        [&] {
            ++runs;
            // This destroys the hot key whose closure is running. The closure still uses its
            // captures afterwards, so dispatch must keep it alive until it returns.
            shelfKey.reset();
            replacement = GlobalHotKey::create(
                kClipboard.first, kClipboard.second, [&] { ++runs; }, registry, &grabber);
        },
        registry, &grabber);
    ASSERT_TRUE(shelfKey);
    EXPECT_TRUE(grabber.press(kShelves));
    EXPECT_EQ(shelfKey, nullptr);
    ASSERT_TRUE(replacement);
    EXPECT_FALSE(grabber.press(kShelves));
    EXPECT_TRUE(grabber.press(kClipboard));
    // One run from the shelf key and one from its replacement.
    EXPECT_EQ(runs, 2);
}

TEST(GlobalHotKeyTest, RegistryRefusesOnceItsIdsAreUsedUp)
{
    // Starting one below the last id leaves exactly two to hand out. The third add returns 0,
    // which stands for no registration, and the count does not wrap round to ids already given.
    HotKeyRegistry registry(HotKeyRegistry::kLastID - 1);
    int runs = 0;
    EXPECT_EQ(registry.add([&] { ++runs; }), HotKeyRegistry::kLastID - 1);
    EXPECT_EQ(registry.add([&] { ++runs; }), HotKeyRegistry::kLastID);
    EXPECT_EQ(registry.add([&] { ++runs; }), 0u);
    EXPECT_TRUE(registry.dispatch(HotKeyRegistry::kLastID));
    EXPECT_FALSE(registry.dispatch(0));
    EXPECT_EQ(runs, 1);
}

TEST(GlobalHotKeyTest, KeysAreNamedAsQtNamesThem)
{
    EXPECT_EQ(GlobalHotKey::keySequence(1, 0x1800), QKeySequence(Qt::META | Qt::ALT | Qt::Key_S));
    EXPECT_EQ(GlobalHotKey::keySequence(9, 0x1800), QKeySequence(Qt::META | Qt::ALT | Qt::Key_V));
    EXPECT_EQ(GlobalHotKey::keySequence(1, 0x0100 | 0x0200), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    // A key code without a known key gives an empty sequence, even when the modifiers are valid.
    EXPECT_TRUE(GlobalHotKey::keySequence(200, 0x1800).isEmpty());
}

namespace {
// A Qt message handler is a plain function and cannot capture, so the test passes its list through
// this pointer. While it is null, messages are dropped.
QStringList *platformMessages = nullptr;
void collectPlatformMessages(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    // The category may be null, so it is tested first; the QByteArray makes this a comparison of
    // text and not of pointers.
    if (platformMessages && context.category && QByteArray(context.category) == "app.kavvo.Platform")
        platformMessages->append(message);
}
} // namespace

// Offscreen there is no X server to take keys from: nothing is registered, and that is said
// once, however often it is tried.
TEST(GlobalHotKeyTest, WithoutX11NothingIsRegisteredAndThatIsLoggedOnce)
{
    QStringList messages;
    platformMessages = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(collectPlatformMessages);
    bool ran = false;
    X11Layers x11;
    const auto first = x11.createHotKey(1, 0x1800, [&] { ran = true; });
    const auto second = x11.createHotKey(9, 0x1800, [&] { ran = true; });
    // Asked while the handler is still installed, so a message logged by this call would count as
    // well.
    const bool hasX11 = x11.hasX11();
    // Handler and pointer are put back before the first check, so later output goes its usual way
    // and nothing keeps pointing at the local list.
    qInstallMessageHandler(previous);
    platformMessages = nullptr;

    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_FALSE(hasX11);
    EXPECT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    EXPECT_FALSE(ran);
}

// The hot keys against a real X server, with xdotool playing the user at another client.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <memory>

#include "platform/x11/GlobalHotKey.h"
#include "platform/x11/X11Layers.h"

namespace {

// The values go straight to createHotKey. The presses expected to match them are super+alt+s for
// kKeyS and super+alt+v for kKeyV, both with kControlOption, so the constants and the xdotool
// strings have to change together.
constexpr quint32 kKeyS = 1;
constexpr quint32 kKeyV = 9;
constexpr quint32 kControlOption = 0x1800;

// Blocks until xdotool has exited, so a press has been sent by the time this returns. The ASSERT
// macros leave just this helper: after a failure the calling test carries on with its next line,
// though it is already marked as failed.
void xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(process.waitForFinished(10000)) << "xdotool did not finish";
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// Presses on the server are handled in order, so once a later sentinel key has run its
// closure, every earlier press has been seen too: a closure that hasn't run by then never
// will.
class Sentinel
{
public:
    // The closure captures this, so the object must stay where it was built while the key is
    // registered.
    explicit Sentinel(X11Layers &x11) : m_key(x11.createHotKey(kKeyV, kControlOption, [this] { ++m_runs; })) { }
    bool valid() const { return m_key != nullptr; }
    // Waits for a run beyond those already counted, not for a fixed number, so one sentinel can be
    // flushed several times in a test. qWaitFor keeps the event loop turning meanwhile, which lets
    // the closures run on this thread.
    void flush()
    {
        const int before = m_runs;
        xdotool({"key", "super+alt+v"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_runs > before; }, 5000)) << "the sentinel key never arrived";
    }

private:
    // Declared before m_key, so the counter is set before the registration can run the closure and
    // is still there when the key is destroyed.
    int m_runs = 0;
    std::unique_ptr<GlobalHotKey> m_key;
};

class GlobalHotKeyX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // execute() gives a negative code when the program can't be started, so a missing xdotool
        // and a failing one both skip the test. A skip or a fatal failure in SetUp keeps the test
        // body from running.
        if (QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("version")}) != 0)
            GTEST_SKIP() << "xdotool is not installed";
        ASSERT_TRUE(x11.hasX11()) << "these tests need an X server (run them under xvfb-run)";
    }

    // A fixture member outlives the locals of the test body, so hot keys are released while the
    // X11 layers still exist.
    X11Layers x11;
};

} // namespace

TEST_F(GlobalHotKeyX11Test, AKeyFromAnotherClientRunsOnlyItsOwnClosure)
{
    int shelves = 0;
    auto shelfKey = x11.createHotKey(kKeyS, kControlOption, [&] { ++shelves; });
    ASSERT_TRUE(shelfKey);
    Sentinel sentinel(x11); // Meta+Alt+V, the other registration
    ASSERT_TRUE(sentinel.valid());

    xdotool({"key", "super+alt+s"});
    sentinel.flush();
    // Checked after the flush, so 1 is exact: a second run caused by the same press, or by the
    // sentinel's V, would have been counted by now.
    EXPECT_EQ(shelves, 1);
    // Wrong modifiers are not the hot key.
    xdotool({"key", "ctrl+alt+s"});
    // Each of the two presses shares one modifier with the hot key but not both, so a match on
    // part of the modifiers would raise the count above 1.
    xdotool({"key", "super+s"});
    sentinel.flush();
    EXPECT_EQ(shelves, 1);
}

TEST_F(GlobalHotKeyX11Test, CapsLockAndNumLockLeaveTheKeyWorking)
{
    int shelves = 0;
    auto shelfKey = x11.createHotKey(kKeyS, kControlOption, [&] { ++shelves; });
    ASSERT_TRUE(shelfKey);
    Sentinel sentinel(x11);
    ASSERT_TRUE(sentinel.valid());

    // X matches a key grab against the exact modifier state, lock bits included. Starting with
    // both locks off, the three presses of S come with Caps Lock alone, with both locks, and with
    // Num Lock alone, hence the expected 3. The last Num_Lock turns the locks off again before the
    // flush.
    xdotool({"key", "Caps_Lock"});
    xdotool({"key", "super+alt+s"});
    xdotool({"key", "Num_Lock"});
    xdotool({"key", "super+alt+s"});
    xdotool({"key", "Caps_Lock"});
    xdotool({"key", "super+alt+s"});
    xdotool({"key", "Num_Lock"});
    sentinel.flush();
    EXPECT_EQ(shelves, 3);
}

TEST_F(GlobalHotKeyX11Test, AHeldKeyRunsOncePerPress)
{
    int shelves = 0;
    auto shelfKey = x11.createHotKey(kKeyS, kControlOption, [&] { ++shelves; });
    ASSERT_TRUE(shelfKey);
    Sentinel sentinel(x11);
    ASSERT_TRUE(sentinel.valid());

    // Held past the server's auto-repeat delay, and pressed again while down, as a
    // repeating keyboard does.
    xdotool({"keydown", "super+alt+s"});
    QTest::qWait(900);
    xdotool({"keydown", "s"});
    xdotool({"keydown", "s"});
    xdotool({"keyup", "super+alt+s"});
    sentinel.flush();
    EXPECT_EQ(shelves, 1);

    // A full press after the release has to count again, 1 to 2: holding back repeats must end
    // with the key's release.
    xdotool({"key", "super+alt+s"});
    sentinel.flush();
    EXPECT_EQ(shelves, 2);
}

TEST_F(GlobalHotKeyX11Test, AReleasedKeyIsInertAndANewRegistrationGetsALargerId)
{
    int shelves = 0;
    auto shelfKey = x11.createHotKey(kKeyS, kControlOption, [&] { ++shelves; });
    ASSERT_TRUE(shelfKey);
    // Read now, because the reset below destroys the object that holds it.
    const quint32 firstID = shelfKey->id();
    Sentinel sentinel(x11);
    ASSERT_TRUE(sentinel.valid());
    // One key is registered once in the process.
    EXPECT_FALSE(x11.createHotKey(kKeyS, kControlOption, [&] { shelves += 100; }));

    shelfKey.reset();
    xdotool({"key", "super+alt+s"});
    sentinel.flush();
    // Zero covers two things: the released key no longer runs its closure, and the refused second
    // registration, which would have added 100, left nothing behind.
    EXPECT_EQ(shelves, 0);

    shelfKey = x11.createHotKey(kKeyS, kControlOption, [&] { ++shelves; });
    ASSERT_TRUE(shelfKey);
    EXPECT_GT(shelfKey->id(), firstID);
    xdotool({"key", "super+alt+s"});
    sentinel.flush();
    EXPECT_EQ(shelves, 1);
}

TEST_F(GlobalHotKeyX11Test, AKeyAnotherClientHoldsGivesNoRegistration)
{
    // Another client takes S with any modifiers.
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, so the error state is what has to be
    // tested, not the pointer.
    ASSERT_FALSE(xcb_connection_has_error(other));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(other);
    std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(xcb_key_symbols_get_keycode(symbols, 0x73), &std::free);
    xcb_key_symbols_free(symbols);
    // The list is allocated with malloc and ends with a zero keycode, so a first entry of 0 means
    // that no key carries the symbol.
    ASSERT_TRUE(codes && codes.get()[0]);
    const xcb_keycode_t keycode = codes.get()[0];
    // The checked request waits for the server's verdict, so the grab is in force before
    // createHotKey tries for the same key on its own connection.
    xcb_generic_error_t *error = xcb_request_check(
        other,
        xcb_grab_key_checked(other, 0, root, XCB_MOD_MASK_ANY, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    ASSERT_EQ(error, nullptr);

    bool ran = false;
    EXPECT_FALSE(x11.createHotKey(kKeyS, kControlOption, [&] { ran = true; }));

    // Once the other client lets go, the key can be had.
    xcb_request_check(other, xcb_ungrab_key_checked(other, keycode, root, XCB_MOD_MASK_ANY));
    xcb_disconnect(other);
    auto shelfKey = x11.createHotKey(kKeyS, kControlOption, [&] { ran = true; });
    ASSERT_TRUE(shelfKey);
    Sentinel sentinel(x11);
    ASSERT_TRUE(sentinel.valid());
    xdotool({"key", "super+alt+s"});
    sentinel.flush();
    EXPECT_TRUE(ran);
}

TEST_F(GlobalHotKeyX11Test, AClosureThatReleasesItsOwnKeyReturnsNormally)
{
    int shelves = 0;
    std::unique_ptr<GlobalHotKey> shelfKey;
    // The variable exists before the closure is made because the closure captures it by reference
    // and empties it from within. The counter is raised first, so nothing captured is used after
    // the key is gone.
    shelfKey = x11.createHotKey(kKeyS, kControlOption, [&] {
        ++shelves;
        shelfKey.reset();
    });
    ASSERT_TRUE(shelfKey);
    Sentinel sentinel(x11);
    ASSERT_TRUE(sentinel.valid());

    xdotool({"key", "super+alt+s"});
    sentinel.flush();
    EXPECT_EQ(shelves, 1);
    EXPECT_EQ(shelfKey, nullptr);
    xdotool({"key", "super+alt+s"});
    // The sentinel arriving once more shows that the other registration still works after a key
    // was destroyed in the middle of its own run.
    sentinel.flush();
    EXPECT_EQ(shelves, 1);
}

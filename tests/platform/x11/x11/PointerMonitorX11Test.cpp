// Presses and the pointer as another client (xdotool) makes them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include "platform/x11/PointerMonitorX11.h"
#include "platform/x11/X11Layers.h"

namespace {

void xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(process.waitForFinished(10000)) << "xdotool did not finish";
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// Sets the server's pointer mapping from a connection of its own, and puts it back.
class PointerMapping
{
public:
    PointerMapping() : m_connection(xcb_connect(nullptr, nullptr))
    {
        auto *reply = xcb_get_pointer_mapping_reply(m_connection, xcb_get_pointer_mapping(m_connection), nullptr);
        if (reply) {
            const uint8_t *map = xcb_get_pointer_mapping_map(reply);
            m_original.assign(map, map + xcb_get_pointer_mapping_map_length(reply));
            std::free(reply);
        }
    }
    ~PointerMapping()
    {
        if (!m_original.empty())
            set(m_original);
        xcb_disconnect(m_connection);
    }
    std::vector<uint8_t> original() const { return m_original; }
    void set(const std::vector<uint8_t> &map)
    {
        std::free(xcb_set_pointer_mapping_reply(
            m_connection, xcb_set_pointer_mapping(m_connection, uint8_t(map.size()), map.data()), nullptr));
    }

private:
    xcb_connection_t *m_connection;
    std::vector<uint8_t> m_original;
};

class PointerMonitorX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("version")}) != 0)
            GTEST_SKIP() << "xdotool is not installed";
        ASSERT_TRUE(x11.hasX11()) << "these tests need an X server (run them under xvfb-run)";
        monitor = x11.pointerMonitor();
        ASSERT_NE(monitor, nullptr) << "the X server lacks XInput 2.2";
        monitor->setPressHandler([this] { ++presses; });
    }
    void TearDown() override
    {
        if (monitor)
            monitor->setPressHandler({});
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
    }
    // Presses are seen in order: once a left press after them is seen, the earlier ones are.
    int settledPresses()
    {
        const int before = presses;
        xdotool({"click", "1"});
        EXPECT_TRUE(QTest::qWaitFor([&] { return presses > before; }, 5000)) << "the left click never arrived";
        return before;
    }

    X11Layers x11;
    PointerMonitor *monitor = nullptr;
    int presses = 0;
};

} // namespace

TEST_F(PointerMonitorX11Test, EachLeftPressRunsTheHandlerAndQueryReadsTheButton)
{
    xdotool({"mousemove", "300", "200"});
    EXPECT_EQ(monitor->query().position, QPointF(300, 200));
    EXPECT_FALSE(monitor->query().leftDown);

    xdotool({"mousedown", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return presses == 1; }, 5000));
    EXPECT_TRUE(monitor->query().leftDown);
    xdotool({"mousemove", "310", "220"});
    EXPECT_EQ(monitor->query().position, QPointF(310, 220));
    xdotool({"mouseup", "1"});
    EXPECT_FALSE(monitor->query().leftDown);

    // Other buttons and the wheel are no left press.
    xdotool({"click", "3"});
    xdotool({"click", "2"});
    xdotool({"click", "4"});
    EXPECT_EQ(settledPresses(), 1);
}

// With the buttons swapped, the physical right button is the left one.
TEST_F(PointerMonitorX11Test, TheLeftButtonFollowsThePointerMapping)
{
    PointerMapping mapping;
    std::vector<uint8_t> swapped = mapping.original();
    ASSERT_GE(swapped.size(), 3u);
    std::swap(swapped[0], swapped[2]);
    mapping.set(swapped);
    // The mapping's notice is queued before the reply of any later request.
    monitor->query();
    QTest::qWait(100);

    xdotool({"click", "3"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return presses == 1; }, 5000));
    // settledPresses() clicks 1, which now is the right button: use 3 as the sentinel here.
    xdotool({"click", "1"});
    xdotool({"click", "3"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return presses == 2; }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(presses, 2);

    mapping.set(mapping.original());
    monitor->query();
    QTest::qWait(100);
    EXPECT_EQ(settledPresses(), 2);
}

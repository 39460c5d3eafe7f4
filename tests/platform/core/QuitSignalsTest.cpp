/*
 * Raises real termination signals in the test process and reads the installed handlers back, to
 * see when QuitSignals takes the signals over and when they return to their default.
 */
#include <gtest/gtest.h>

#include "platform/core/QuitSignals.h"

#include <QSignalSpy>

#include <csignal>

namespace {

// With a null new action, sigaction just reports the current one, so asking changes nothing.
void (*handlerOf(int signal))(int)
{
    struct sigaction current = {};
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

} // namespace

TEST(QuitSignalsTest, TheFirstSignalAsksToQuitAndLeavesTheNextToItsDefault)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        QuitSignals quit;
        ASSERT_TRUE(quit.isListening());
        EXPECT_NE(handlerOf(signal), SIG_DFL);
        QSignalSpy requested(&quit, &QuitSignals::requested);
        ASSERT_EQ(::raise(signal), 0);
        // The signal has to be emitted during this wait; one emitted inside raise() would leave
        // the wait to time out.
        ASSERT_TRUE(requested.wait(5000));
        EXPECT_EQ(requested.at(0).at(0).toInt(), signal);
        // A second signal would end the process should the orderly quit hang.
        for (const int other : {SIGTERM, SIGINT, SIGHUP})
            EXPECT_EQ(handlerOf(other), SIG_DFL);
    }
}

TEST(QuitSignalsTest, OnlyOneListensAtATimeAndItsEndGivesTheSignalsBack)
{
    {
        QuitSignals first;
        QuitSignals second;
        EXPECT_TRUE(first.isListening());
        EXPECT_FALSE(second.isListening());
    }
    EXPECT_EQ(handlerOf(SIGTERM), SIG_DFL);
    QuitSignals again;
    EXPECT_TRUE(again.isListening());
}

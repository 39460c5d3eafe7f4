#pragma once

#include "clipboard/engine/ClipboardHistory.h"
#include "clipboard/views/ClipAppIcons.h"
#include "clipboard/views/ClipImageCache.h"
#include "clipboard/views/ClipboardHistoryView.h"
#include "clipboard/views/ClipboardSession.h"
#include "platform/core/Defaults.h"
#include "platform/core/Executors.h"
#include "platform/core/Settings.h"
#include "support/FakeSystemClipboard.h"
#include "support/ManualClock.h"
#include "support/PinnedLocale.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// A real history view over an in-memory history, on a manual clock, with its settings in a
// temporary file and the services counted. Recording is on unless a test turns it off.
class ClipboardViewFixture : public ::testing::Test
{
public:
    ClipboardViewFixture()
    {
        settings.setShelfCollectClipboard(true);
        services.turnOnRecording = [this] {
            ++turnOns;
            settings.setShelfCollectClipboard(true);
        };
    }

    ClipboardHistoryView &view()
    {
        if (!m_view) {
            m_view =
                std::make_unique<ClipboardHistoryView>(history, session, clock, images, icons, &settings, services);
            m_view->resize(820, 520);
            QObject::connect(m_view.get(), &ClipboardHistoryView::closeRequested, [this] { ++closes; });
            QObject::connect(m_view.get(), &ClipboardHistoryView::showRequested, [this] { session.begin(); });
        }
        return *m_view;
    }

    // Records texts in order: the last one given ends up first.
    void record(std::initializer_list<QString> texts)
    {
        for (const QString &text : texts)
            history.record({ClipCandidate::fromText(text)});
    }

    // The texts of the listed clips, in list order.
    QStringList listed()
    {
        QStringList texts;
        for (const Clip &clip : view().results())
            texts.append(clip.text.value_or(QString()));
        return texts;
    }

    const Clip &clipOf(const QString &text)
    {
        for (const Clip &clip : history.clips()) {
            if (clip.text == text)
                return clip;
        }
        throw std::runtime_error("no such clip");
    }

    QString copied() const { return board.mimeData() ? board.mimeData()->text() : QString(); }

    PinnedLocale locale;
    QTemporaryDir dir;
    ManualClock clock;
    FakeSystemClipboard board;
    Executors executors;
    ClipboardHistory history{std::nullopt, board, executors, clock};
    ClipboardSession session;
    ClipImageCache images{executors.io()};
    ClipAppIcons icons;
    Defaults defaults{dir.path() + "/settings.conf"};
    Settings settings{defaults};
    ClipboardViewServices services;
    int turnOns = 0;
    int closes = 0;

private:
    std::unique_ptr<ClipboardHistoryView> m_view;
};

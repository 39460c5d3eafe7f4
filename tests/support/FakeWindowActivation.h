#pragma once

#include "platform/x11/WindowActivation.h"

#include <QList>

#include <utility>

// A window manager that records the activation requests it receives: each as the window's
// native id and the request's time.
class FakeWindowActivation : public WindowActivation
{
public:
    void requestActivation(quint64 window, quint32 time) override { requests.append({window, time}); }

    QList<std::pair<quint64, quint32>> requests;
};

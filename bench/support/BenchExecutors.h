#pragma once

#include "platform/core/Executors.h"

#include <QString>

// The threads the benchmarks' services run on, made once per benchmark program as the app's
// composition root makes them.
inline Executors &benchExecutors()
{
    static Executors executors;
    return executors;
}

// A serial queue of its own for a full-text index, as the app gives its index.
inline WorkerPool &benchIndexQueue()
{
    return benchExecutors().serialQueue(QStringLiteral("full-text index"));
}

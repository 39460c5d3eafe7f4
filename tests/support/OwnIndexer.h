#pragma once

#include "library/scan/FileIndexer.h"
#include "platform/core/Executors.h"

#include <QString>

// An indexer on executors of its own, given to it as the app gives them: a serial queue for its
// walks and the CPU pool for reading the files' attributes. The executors are made before the
// indexer and shut down after it, giving the jobs it leaves their grace.
class OwnIndexer : private Executors, public FileIndexer
{
public:
    OwnIndexer() : FileIndexer(serialQueue(QStringLiteral("library scans")), cpu()) { }
};

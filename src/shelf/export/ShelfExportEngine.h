#pragma once

#include <memory>

class WorkerPool;

namespace ShelfExportService {
class Encodings;
}

// What an owner's exports and estimates share: the images encoded so far, kept within a
// memory budget so that an export after its estimates writes bytes already made, and the queue
// they are encoded on (at most half of Qt's global pool); and the `files` pool that reads the
// files' keys and writes the outputs, which must outlive the engine. The work runs through
// ShelfExportService, which defines the encodings. GUI thread only.
class ShelfExportEngine
{
public:
    explicit ShelfExportEngine(WorkerPool &files);
    ~ShelfExportEngine(); // shuts down
    ShelfExportEngine(const ShelfExportEngine &) = delete;
    ShelfExportEngine &operator=(const ShelfExportEngine &) = delete;

    WorkerPool &files() const { return m_files; }
    // Shared with the work under way, which may outlast the engine.
    const std::shared_ptr<ShelfExportService::Encodings> &encodings() const { return m_encodings; }

    // Ends the image work at quit: conversions and estimates waiting are dropped (they fail as
    // cannotWrite), those under way give up before their next stage (decoding, encoding), the
    // kept bytes go, and no new one starts.
    void shutDown();

private:
    WorkerPool &m_files;
    std::shared_ptr<ShelfExportService::Encodings> m_encodings;
};

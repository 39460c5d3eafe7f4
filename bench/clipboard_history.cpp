// The clipboard history with 5,000 clips (texts of various lengths, links, file lists and 500
// images whose PNGs stay on disk): loading it as the app does at start-up, the debounced save
// (one whole-file write), and a search over every clip. Also reports the memory the loaded
// history keeps (heap in use and resident set, both after minus before).
#include <benchmark/benchmark.h>

#include "clipboard/engine/ClipboardHistory.h"
#include "clipboard/engine/ClipboardStorage.h"
#include "platform/core/Executors.h"
#include "platform/core/HeapMemory.h"
#include "platform/desktop/SystemClipboard.h"
#include "support/NullClipboard.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

// Fills one temporary folder with a generated history and times the clipboard engine on it with
// Google Benchmark. The folder is built once, when the first benchmark asks for it, and is shared
// by those that follow, so what one writes back the next one reads. Some cases go through
// ClipboardHistory as a whole, while two call ClipboardStorage's decode and encode directly, to
// show the cost of the format apart from the rest.
constexpr int kClips = 5'000;
constexpr int kImages = 500;

// Clipboard writes are not measured here; the store only needs somewhere to put them.
QByteArray smallPng(int seed)
{
    QImage image(320, 200, QImage::Format_RGB32);
    // The callers pass multiples of 10, so the hue repeats after 36 pictures: seeds 0 and 360 give
    // the same PNG.
    image.fill(QColor::fromHsv(seed % 360, 160, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Steps through the 14 words by threes from (i * 7) % 14, which is 0 for even i and 7 for odd.
// sentence(1, 3) takes words 7, 10 and 13: "return report budget".
QString sentence(int i, int words)
{
    static const QStringList vocabulary{"meeting", "notes", "café",      "deadline", "invoice", "the",    "project",
                                        "return",  "value", "quarterly", "report",   "draft",   "résumé", "budget"};
    QStringList parts;
    for (int w = 0; w < words; ++w)
        parts.append(vocabulary[(i * 7 + w * 3) % vocabulary.size()]);
    return parts.join(' ');
}

// The members' order matters: folder is built from dir, and dir, destroyed last, removes the files
// only after the rest is gone.
struct History
{
    QTemporaryDir dir;
    QString folder = dir.path() + "/Clipboard";
    NullClipboard board;
    Executors executors;

    History()
    {
        ClipboardStorage storage(folder);
        ClipboardStorage::Snapshot snapshot;
        snapshot.limit = kClips;
        const ClipTag tag{QUuid::createUuid(), "Work", ShelfColor::blue};
        snapshot.tags = {tag};
        const QDateTime start = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
        for (int i = 0; i < kClips; ++i) {
            Clip clip;
            // One minute older for each i, so the list runs from newest to oldest.
            clip.copiedAt = start.addSecs(-i * 60);
            clip.sourceBundleID = QString("org.example.App%1").arg(i % 12);
            clip.sourceName = QString("App %1").arg(i % 12);
            // The last digit of i picks the kind: of every ten clips one is an image, two are
            // links, one is a file list and six are texts.
            if (i % 10 == 0) {
                clip.kind = ClipKind::image;
                const QByteArray png = smallPng(i);
                // The number is hashed along with the PNG because pictures repeat; without it
                // clips 0 and 360 would share a hash.
                clip.imageHash = ClipboardStorage::hash(png + QByteArray::number(i));
                clip.imageFileName = storage.writeImage(png, clip.id);
                clip.ocrText = sentence(i, 12);
            } else if (i % 10 == 1 || i % 10 == 2) {
                clip.kind = ClipKind::link;
                clip.text = QString("https://example.com/articles/%1/%2").arg(i).arg(sentence(i, 3).replace(' ', '-'));
            } else if (i % 10 == 3) {
                clip.kind = ClipKind::file;
                clip.filePaths = QStringList{QString("/home/user/Documents/file %1.pdf").arg(i),
                                             QString("/home/user/Documents/file %1.txt").arg(i)};
                clip.fileBookmarks = QList<QByteArray>{clip.filePaths->at(0).toUtf8(), clip.filePaths->at(1).toUtf8()};
                clip.text = clip.filePaths->join('\n');
            } else {
                clip.kind = ClipKind::text;
                // Mostly short snippets, some paragraphs.
                clip.text = sentence(i, i % 7 == 0 ? 150 : 12);
                if (i % 13 == 0)
                    clip.detections = {ClipDetection::code()};
            }
            // Images set no text, so their count is 0; their words are in ocrText.
            clip.characterCount = int(clip.text.value_or(QString()).size());
            // Multiples of 50 are also multiples of 10, so the 100 tagged clips are all images.
            if (i % 50 == 0)
                clip.tagIDs = {tag.id};
            snapshot.clips.append(clip);
        }
        storage.save(snapshot);
    }
};

History &history()
{
    static History h;
    return h;
}

// The second field of statm is the resident set in pages, counted here as 4096 bytes each: 25,000
// pages give 102.4 MB. Returns 0 when the file can't be read.
qint64 residentBytes()
{
    QFile status("/proc/self/statm");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}

void BM_LoadHistory(benchmark::State &state)
{
    History &h = history();
    for (auto _ : state) {
        auto loaded = std::make_unique<ClipboardHistory>(h.folder, h.board, h.executors);
        benchmark::DoNotOptimize(loaded->clips().size());
        state.PauseTiming();
        state.counters["clips"] = double(loaded->clips().size());
        loaded.reset(); // writes the loaded history back, which is not part of loading
        state.ResumeTiming();
    }
    state.counters["file_MB"] = double(QFileInfo(h.folder + "/history.json").size()) / 1e6;
}
BENCHMARK(BM_LoadHistory)->Unit(benchmark::kMillisecond);

void BM_SaveHistory(benchmark::State &state)
{
    History &h = history();
    // Opened once before the loop, so that only flush() is timed.
    ClipboardHistory loaded(h.folder, h.board, h.executors);
    for (auto _ : state)
        loaded.flush();
}
BENCHMARK(BM_SaveHistory)->Unit(benchmark::kMillisecond);

void BM_SearchHistory(benchmark::State &state)
{
    History &h = history();
    ClipboardHistory loaded(h.folder, h.board, h.executors);
    ClipQuery query;
    // Typed without the accent that the stored "café" has. Every 12-word sentence holds both
    // words, for even i at w = 8 and 10, for odd i at w = 1 and 3.
    query.text = "cafe report";
    qsizetype found = 0;
    for (auto _ : state)
        found = loaded.results(query).size();
    state.counters["found"] = double(found);
}
BENCHMARK(BM_SearchHistory)->Unit(benchmark::kMillisecond);

void BM_DecodeOnly(benchmark::State &state)
{
    History &h = history();
    QFile file(h.folder + "/history.json");
    file.open(QIODevice::ReadOnly);
    // Read before the loop, which leaves disk time out of the figure.
    const QByteArray bytes = file.readAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(ClipboardStorage::decode(bytes));
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond);

void BM_EncodeOnly(benchmark::State &state)
{
    History &h = history();
    const auto snapshot = *ClipboardStorage(h.folder).load();
    for (auto _ : state)
        benchmark::DoNotOptimize(ClipboardStorage::encode(snapshot));
}
BENCHMARK(BM_EncodeOnly)->Unit(benchmark::kMillisecond);

// The memory a loaded history keeps: heap in use and resident set, after minus before.
void BM_LoadedHistoryMemory(benchmark::State &state)
{
    History &h = history();
    for (auto _ : state) {
        HeapMemory::giveBack();
        const size_t heapBefore = HeapMemory::inUse();
        const qint64 rssBefore = residentBytes();
        auto loaded = std::make_unique<ClipboardHistory>(h.folder, h.board, h.executors);
        // Repeated before the second reading so that both are taken in the same way; loaded must
        // still be alive here, or its memory would not be counted.
        HeapMemory::giveBack();
        state.counters["heap_MB"] = double(HeapMemory::inUse() - heapBefore) / 1e6;
        state.counters["rss_MB"] = double(residentBytes() - rssBefore) / 1e6;
    }
}
BENCHMARK(BM_LoadedHistoryMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // Created before any benchmark runs, since the first call to history() already uses Qt.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

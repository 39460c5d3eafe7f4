#pragma once

#include "shelf/model/ExtractedText.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

class WorkerPool;

// The readable text of files for "Copy Text": recognised text of images, the text layer of
// PDFs, the characters of RTF, RTFD and DOCX documents and the contents of plain-text files.
// Files are read one after another, off the GUI thread on the `files` pool, which must outlive
// the reading; nothing is ever written.
namespace ShelfTextExtractor {

using Result = ExtractedText;

// One section "— name —\n<text>" per file that gave text, joined by blank lines. Never throws.
QCoro::Task<Result> extract(WorkerPool &files, QStringList paths);

// The text of one file, trimmed; none when it gives none (nor when the pool drops the reading).
// Images are recognised.
QCoro::Task<std::optional<QString>> text(WorkerPool &files, QString path);

// Readers used by text(); each gives the untrimmed text or none.
std::optional<QString> plainText(const QString &path);
std::optional<QString> pdfText(const QString &path);
std::optional<QString> docxText(const QString &path);
std::optional<QString> rtfText(const QByteArray &rtf);

} // namespace ShelfTextExtractor

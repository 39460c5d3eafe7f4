#pragma once

#include "clipboard/engine/ClipDetectionKind.h"

#include <QString>

// One thing the classifier recognised in a text clip: its kind and, except for code, its
// payload (the trimmed address or number, the colour as "#RRGGBB", the code's digits).
struct ClipDetection
{
    ClipDetectionKind kind = ClipDetectionKind::code;
    QString value;

    static ClipDetection email(const QString &address) { return {ClipDetectionKind::email, address}; }
    static ClipDetection phone(const QString &number) { return {ClipDetectionKind::phone, number}; }
    static ClipDetection color(const QString &hex) { return {ClipDetectionKind::color, hex}; }
    static ClipDetection oneTimeCode(const QString &digits) { return {ClipDetectionKind::oneTimeCode, digits}; }
    static ClipDetection code() { return {ClipDetectionKind::code, {}}; }

    friend bool operator==(const ClipDetection &, const ClipDetection &) = default;
};

inline size_t qHash(const ClipDetection &detection, size_t seed = 0)
{
    return qHashMulti(seed, int(detection.kind), detection.value);
}

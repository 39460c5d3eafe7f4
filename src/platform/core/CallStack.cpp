/*
 * Captures the current thread's return addresses, has the C library turn them into text, and
 * reduces each text to a demangled function name where it holds one.
 */
#include "platform/core/CallStack.h"

#include <QStringList>

#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <memory>

namespace {

// "binary(_ZN3Foo3barEv+0x1c) [0x…]" → "Foo::bar()"; the raw text when it names no function.
QString frameName(const char *symbol)
{
    const QByteArray text(symbol);
    const qsizetype open = text.indexOf('(');
    const qsizetype plus = text.indexOf('+', open + 1);
    // There must be at least one character between the two signs: in "app(+0x1c)" `open` is 3 and
    // `plus` is 4, so 4 > 4 fails and the raw text is returned.
    if (open >= 0 && plus > open + 1) {
        const QByteArray mangled = text.mid(open + 1, plus - open - 1);
        int status = 0;
        std::unique_ptr<char, decltype(&std::free)> demangled(
            abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status), &std::free);
        if (status == 0 && demangled)
            return QString::fromUtf8(demangled.get());
        return QString::fromUtf8(mangled);
    }
    return QString::fromUtf8(text);
}

} // namespace

namespace CallStack {

QString describe(int skip, int count)
{
    // Frame 0 is this function, frame 1 its caller.
    const int first = 1 + skip;
    void *frames[64];
    // The skipped frames count towards the 64. With skip 1 and count 4, `first` is 2, six frames
    // are captured and frames 2 to 5 are named.
    const int depth = ::backtrace(frames, std::min(64, first + count));
    std::unique_ptr<char *, decltype(&std::free)> symbols(::backtrace_symbols(frames, depth), &std::free);
    if (!symbols)
        return {};
    QStringList names;
    for (int i = first; i < depth; ++i)
        names.append(frameName(symbols.get()[i]));
    return names.join(QStringLiteral(" | "));
}

} // namespace CallStack

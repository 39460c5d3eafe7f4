/*
 * Maps each clip kind and detection kind to fixed display text and a symbol name, and passes icon
 * lookups on to the cache the caller supplies. The functions keep no state, so they can be called
 * in any order.
 */
#include "clipboard/views/ClipboardStyle.h"

#include "clipboard/views/ClipAppIcons.h"

namespace ClipboardStyle {

// The switch has no default, so a compiler that checks switches over enums can point out a kind
// added without a name. The return after it covers values outside the enum and gives an empty
// string; the three functions below do the same.
QString name(ClipKind kind)
{
    switch (kind) {
    case ClipKind::text:
        return QStringLiteral("Text");
    case ClipKind::link:
        return QStringLiteral("Links");
    case ClipKind::image:
        return QStringLiteral("Images");
    case ClipKind::file:
        return QStringLiteral("Files");
    }
    return {};
}

QString name(ClipDetectionKind kind)
{
    switch (kind) {
    case ClipDetectionKind::email:
        return QStringLiteral("Emails");
    case ClipDetectionKind::phone:
        return QStringLiteral("Phone Numbers");
    case ClipDetectionKind::color:
        return QStringLiteral("Colors");
    case ClipDetectionKind::oneTimeCode:
        return QStringLiteral("Codes");
    case ClipDetectionKind::code:
        return QStringLiteral("Code");
    }
    return {};
}

QString symbol(ClipKind kind)
{
    switch (kind) {
    case ClipKind::text:
        return QStringLiteral("text.alignleft");
    case ClipKind::link:
        return QStringLiteral("link");
    case ClipKind::image:
        return QStringLiteral("photo");
    case ClipKind::file:
        return QStringLiteral("doc");
    }
    return {};
}

QString symbol(ClipDetectionKind kind)
{
    switch (kind) {
    case ClipDetectionKind::email:
        return QStringLiteral("envelope");
    case ClipDetectionKind::phone:
        return QStringLiteral("phone");
    case ClipDetectionKind::color:
        return QStringLiteral("paintpalette");
    case ClipDetectionKind::oneTimeCode:
        return QStringLiteral("key");
    case ClipDetectionKind::code:
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    }
    return {};
}

// A missing id is passed on as it is, so the cache decides the answer for it.
std::optional<QIcon> appIcon(ClipAppIcons &icons, const std::optional<QString> &bundleID)
{
    return icons.icon(bundleID);
}

} // namespace ClipboardStyle

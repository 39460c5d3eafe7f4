/*
 * Folds text by decomposing it, dropping marks, folding case and composing again; contains() folds
 * both sides this way before a plain substring search. If ICU can't supply or run the
 * decomposition, Qt's case folding stands in, which leaves accents in place.
 */
#include "domain/TextFolding.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

namespace {

// The result borrows the characters, so `text` must outlive it and stay unmodified.
icu::UnicodeString toIcu(const QString &text)
{
    // Read-only alias of the QString's buffer; the normalizers copy out of it.
    return icu::UnicodeString(false, reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace

namespace TextFolding {

QString fold(const QString &text)
{
    if (text.isEmpty())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return text.toCaseFolded();

    const icu::UnicodeString decomposed = nfd->normalize(toIcu(text), status);
    if (U_FAILURE(status))
        return text.toCaseFolded();

    icu::UnicodeString bare(decomposed.length(), UChar32(0), 0); // capacity only
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        // "é" arrives here as "e" plus U+0301; the mark is dropped and "e" stays. Without the
        // decomposition it would be one letter and pass whole.
        if (u_charType(c) != U_NON_SPACING_MARK)
            bare.append(c);
        // Steps by code point: a character outside the BMP takes two units.
        i += U16_LENGTH(c);
    }

    // Full case folding, as u_strFoldCase(U_FOLD_CASE_DEFAULT) does.
    bare.foldCase(U_FOLD_CASE_DEFAULT);

    // Rejoins what decomposition split but the filter kept, such as the parts of Hangul syllables.
    const icu::UnicodeString composed = nfc->normalize(bare, status);
    if (U_FAILURE(status))
        return fromIcu(bare);
    return fromIcu(composed);
}

bool contains(const QString &haystack, const QString &needle)
{
    if (needle.isEmpty())
        return true;
    return fold(haystack).contains(fold(needle));
}

} // namespace TextFolding

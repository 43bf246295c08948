#pragma once

#include "Shared/Localization/L10n.h"

#include <QStringView>

#include <cstdint>

// The compiled catalogue that scripts/generate-l10n.py writes from resources/localization. The
// tables hold offsets into one string array, no pointers: they stay read-only data that the loader
// maps from the file as it stands, shared and clean, instead of relocating them into private pages.
namespace L10n::detail {

// Every string of the tables, each written once; none ends in a terminator of its own.
extern const char16_t strings[];

// A string of the tables as a QString that refers to it rather than copying it: the array lasts as
// long as the process.
inline QString compiledString(QStringView text) {
    return QString::fromRawData(text.data(), text.size());
}

// Where a string begins in `strings`, and its length in UTF-16 code units.
struct StringRef {
    std::uint32_t offset;
    std::uint32_t length;
    QStringView view() const { return {strings + offset, qsizetype(length)}; }
};

struct Route {
    StringRef prefixRef;
    StringRef tableRef;
    QStringView prefix() const { return prefixRef.view(); }
    QStringView table() const { return tableRef.view(); }
};

struct CatalogueEntry {
    std::uint32_t keyOffset;
    std::uint32_t textOffset;
    std::uint16_t keyLength;
    std::uint16_t textLength;
    QStringView key() const { return {strings + keyOffset, qsizetype(keyLength)}; }
    QStringView text() const { return {strings + textOffset, qsizetype(textLength)}; }
};

// The entries of every further language, one run after another.
extern const CatalogueEntry translationEntries[];

struct Translation {
    StringRef languageRef;
    std::uint32_t first;
    int count;
    QStringView language() const { return languageRef.view(); }
    const CatalogueEntry* entries() const { return translationEntries + first; }
};

extern const Route routes[];
extern const int routeCount;
// Every key of an accessor with its English text: the English table.
extern const CatalogueEntry catalogue[];
extern const int catalogueCount;
// The further shipped languages, one table set each.
extern const Translation translations[];
extern const int translationCount;

// The looked-up text of catalogue entry `index`, and its format filled with `arguments`.
QString fixedText(int index);
QString formattedText(int index, std::initializer_list<FormatArgument> arguments);

} // namespace L10n::detail

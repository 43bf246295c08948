#pragma once

#include "Shared/Localization/L10n.h"

#include <QStringView>

// The compiled catalogue that scripts/generate-l10n.py writes from resources/localization.
namespace L10n::detail {

struct Route {
    QStringView prefix;
    QStringView table;
};

struct CatalogueEntry {
    QStringView key;
    QStringView text;
};

struct Translation {
    QStringView language;
    const CatalogueEntry* entries;
    int count;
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

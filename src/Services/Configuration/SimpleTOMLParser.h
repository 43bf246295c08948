#pragma once

#include "SimpleTOMLDocument.h"

#include <QString>
#include <expected>

// Reads the configuration file's line-oriented TOML subset: comments, table headers and
// one-line assignments of strings, booleans, integers, doubles and one-line arrays.
struct SimpleTOMLParser {
    // The most components a key path may have and the deepest arrays may nest. The schema needs
    // five; a file beyond this is refused with nestedTooDeep.
    static constexpr int maximumDepth = 32;

    // The document, or the first error met; nothing of a failed parse is returned.
    static std::expected<SimpleTOMLDocument, SimpleTOMLError> parse(const QString& text);
};

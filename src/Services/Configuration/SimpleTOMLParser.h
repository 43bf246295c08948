#pragma once

#include "SimpleTOMLDocument.h"

#include <QString>
#include <expected>

// Reads the configuration file's line-oriented TOML subset: comments, table headers and
// one-line assignments of strings, booleans, integers, doubles and one-line arrays.
struct SimpleTOMLParser {
    // The document, or the first error met; nothing of a failed parse is returned.
    static std::expected<SimpleTOMLDocument, SimpleTOMLError> parse(const QString& text);
};

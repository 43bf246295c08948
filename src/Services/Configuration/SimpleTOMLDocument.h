#pragma once

#include "SimpleTOMLError.h"
#include "SimpleTOMLValue.h"

#include <QStringList>
#include <expected>
#include <optional>

// A parsed configuration text: the top-level table. It keeps no order of keys or lines.
struct SimpleTOMLDocument {
    SimpleTOMLValue::Table root;

    // The value at a key path; an empty path gives the whole top-level table. No value when a
    // component is missing or is not a table on the way.
    std::optional<SimpleTOMLValue> value(const QStringList& path) const;
    template <typename... Keys>
    std::optional<SimpleTOMLValue> value(const QString& first, const Keys&... rest) const {
        return value(QStringList{first, QString(rest)...});
    }

    // Stores a value, replacing whatever is there; tables are created on the way, and a plain
    // value on the way gives way to a new table. Only an empty path fails.
    std::expected<void, SimpleTOMLError> set(const SimpleTOMLValue& value, const QStringList& path);

    // Makes every component of the path a table. A component holding a plain value fails, and
    // then the document is left as it was.
    std::expected<void, SimpleTOMLError> ensureTable(const QStringList& path);

    friend bool operator==(const SimpleTOMLDocument& lhs, const SimpleTOMLDocument& rhs) {
        return SimpleTOMLValue::table(lhs.root) == SimpleTOMLValue::table(rhs.root);
    }
};

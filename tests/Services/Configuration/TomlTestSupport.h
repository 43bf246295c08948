/*
 * Lets tests state expected TOML data as short typed literals and read a mismatch as text. The
 * builders wrap SimpleTOMLValue's factories, doc() assembles entries into a document, and the
 * PrintTo overloads render failures, using describe() for documents and values.
 */
#pragma once

#include "Services/Configuration/SimpleTOMLDocument.h"

#include <QDebug>
#include <initializer_list>
#include <ostream>

// Short builders for expected documents in the configuration tests.
namespace toml_test {

using V = SimpleTOMLValue;

inline QString u(const char* text) {
    return QString::fromUtf8(text);
}

inline V S(const char* text) {
    return V::string(QString::fromUtf8(text));
}
inline V I(qint64 number) {
    return V::integer(number);
}
inline V D(double number) {
    return V::double_(number);
}
inline V B(bool flag) {
    return V::bool_(flag);
}
inline V A(std::initializer_list<V> elements) {
    return V::array(V::Array(elements));
}

struct Entry {
    QStringList path;
    V value;
};

// Applies the entries in list order through set(), each path naming the nested tables down to the
// key.
inline SimpleTOMLDocument doc(std::initializer_list<Entry> entries) {
    SimpleTOMLDocument document;
    for (const Entry& entry : entries)
        (void)document.set(entry.value, entry.path);
    return document;
}

// Renders recursively in a TOML-like form meant for failure messages, not for parsing.
inline QString describe(const V& value) {
    switch (value.kind()) {
    case V::Kind::string: {
        // QDebug adds quotes and escapes, making invisible characters readable, and leaves a
        // trailing space that is trimmed. The temporary ends with its statement, so the text is
        // complete when it is returned.
        QString text;
        QDebug(&text) << *value.stringValue();
        return text.trimmed();
    }
    case V::Kind::bool_:
        return *value.boolValue() ? QStringLiteral("true") : QStringLiteral("false");
    case V::Kind::integer:
        return QString::number(*value.intValue());
    case V::Kind::double_:
        // The wrapper keeps the double 2 apart from the integer 2, and 17 digits tell any two
        // doubles apart.
        return QStringLiteral("double(%1)").arg(*value.doubleValue(), 0, 'g', 17);
    case V::Kind::array: {
        QStringList parts;
        for (const V& element : *value.asArray())
            parts.append(describe(element));
        return QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
    }
    case V::Kind::table: {
        QStringList parts;
        for (auto it = value.asTable()->cbegin(); it != value.asTable()->cend(); ++it)
            parts.append(it.key() + QLatin1String(" = ") + describe(it.value()));
        return QLatin1Char('{') + parts.join(QLatin1String(", ")) + QLatin1Char('}');
    }
    }
    return {};
}

} // namespace toml_test

// GoogleTest finds PrintTo by argument-dependent lookup, so the overloads stand in the global
// namespace beside the types they print, outside toml_test.
inline void PrintTo(const SimpleTOMLDocument& document, std::ostream* os) {
    *os << toml_test::describe(SimpleTOMLValue::table(document.root)).toStdString();
}
inline void PrintTo(const SimpleTOMLValue& value, std::ostream* os) {
    *os << toml_test::describe(value).toStdString();
}
inline void PrintTo(const SimpleTOMLError& error, std::ostream* os) {
    *os << error.description().toStdString();
}

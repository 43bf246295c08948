#pragma once

#include <QString>

// The one failure of parsing a configuration text and of the document's mutating operations.
struct SimpleTOMLError {
    enum class Kind { invalidLine, invalidKey, invalidValue, nestedTooDeep };

    Kind kind = Kind::invalidLine;
    int line = 0;  // 1-based; 0 for invalidKey, which carries no line
    QString text;  // the line as read, the key text or the value text
    int depth = 0; // nestedTooDeep: the deepest nesting allowed

    static SimpleTOMLError invalidLine(int line, QString lineText) {
        return {Kind::invalidLine, line, std::move(lineText)};
    }
    static SimpleTOMLError invalidKey(QString keyText) { return {Kind::invalidKey, 0, std::move(keyText)}; }
    static SimpleTOMLError invalidValue(int line, QString valueText) {
        return {Kind::invalidValue, line, std::move(valueText)};
    }
    // A key path or an array nested deeper than `depth`: refused before anything is built, so a
    // hostile file can neither exhaust the stack nor take long.
    static SimpleTOMLError nestedTooDeep(int line, QString lineText, int depth) {
        return {Kind::nestedTooDeep, line, std::move(lineText), depth};
    }

    // The sentence shown to the user; a text longer than a line of a message is cut short.
    QString description() const;

    friend bool operator==(const SimpleTOMLError&, const SimpleTOMLError&) = default;
};

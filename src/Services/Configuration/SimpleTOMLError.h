#pragma once

#include <QString>

// The one failure of parsing a configuration text and of the document's mutating operations.
struct SimpleTOMLError {
    enum class Kind { invalidLine, invalidKey, invalidValue };

    Kind kind = Kind::invalidLine;
    int line = 0; // 1-based; 0 for invalidKey, which carries no line
    QString text; // the line as read, the key text or the value text

    static SimpleTOMLError invalidLine(int line, QString lineText) {
        return {Kind::invalidLine, line, std::move(lineText)};
    }
    static SimpleTOMLError invalidKey(QString keyText) { return {Kind::invalidKey, 0, std::move(keyText)}; }
    static SimpleTOMLError invalidValue(int line, QString valueText) {
        return {Kind::invalidValue, line, std::move(valueText)};
    }

    // The sentence shown to the user.
    QString description() const;

    friend bool operator==(const SimpleTOMLError&, const SimpleTOMLError&) = default;
};

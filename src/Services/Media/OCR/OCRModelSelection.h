#pragma once

#include "Platform/Foundation/Setting.h"

#include <QJsonValue>
#include <QUuid>
#include <expected>
#include <optional>

// The recognition engine the user chose: the built-in one, or a custom remote model by its id.
// Persisted as "builtin" or "custom:" and the id's canonical text.
struct OCRModelSelection {
    static constexpr Setting<QString> setting{"ocr.selectedModel", "builtin"};

    std::optional<QUuid> customModelID; // none: the built-in engine

    static OCRModelSelection builtIn() { return {}; }
    static OCRModelSelection custom(QUuid id) { return {id}; }
    bool isBuiltIn() const { return !customModelID; }

    QString persistedValue() const;
    // Never fails: anything but "builtin" or "custom:" and a well-formed id reads as built-in.
    static OCRModelSelection fromPersistedValue(const QString& value);

    QJsonValue toJson() const { return persistedValue(); }
    // A string decodes as the persisted form; any other JSON value is an error.
    static std::expected<OCRModelSelection, QString> fromJson(const QJsonValue& value);

    bool operator==(const OCRModelSelection&) const = default;
};

// The canonical text of an id: 36 upper-case hexadecimal characters in 8-4-4-4-12 groups.
QString canonicalUUIDString(const QUuid& id);
// A hyphenated 8-4-4-4-12 id of either letter case, no braces or spaces.
std::optional<QUuid> parseUUID(const QString& text);

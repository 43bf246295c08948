#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <expected>
#include <initializer_list>
#include <optional>

// Strict readers for the stored segments: the keys must be exactly the listed ones, and each value
// of the right JSON type; the first fault is the whole value's error.
namespace SegmentCoding {
std::expected<void, QString> requireExactKeys(const QJsonObject& json,
                                              std::initializer_list<const char*> keys);
std::expected<double, QString> number(const QJsonObject& json, const char* key);
std::expected<bool, QString> boolean(const QJsonObject& json, const char* key);
std::expected<QUuid, QString> uuid(const QJsonObject& json, const char* key);
QString uuidText(const QUuid& id); // upper case, without braces

// The first of the readings' errors, in the order given.
template <typename... T> std::optional<QString> firstError(const std::expected<T, QString>&... readings) {
    std::optional<QString> error;
    ((error = error ? error : (readings ? std::nullopt : std::optional<QString>(readings.error()))), ...);
    return error;
}
} // namespace SegmentCoding

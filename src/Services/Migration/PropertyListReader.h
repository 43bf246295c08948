#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>
#include <vector>

// Reads an XML property list whose root is a dictionary, keeping the file's key order. Values
// become the settings store's canonical types (strings, integers, reals, Booleans, dates, data,
// arrays, dictionaries). Anything else, binary property lists included, reads as nothing.
namespace PropertyListReader {

using Dictionary = std::vector<std::pair<QString, QVariant>>;

std::optional<Dictionary> readDictionary(const QByteArray& bytes);

} // namespace PropertyListReader

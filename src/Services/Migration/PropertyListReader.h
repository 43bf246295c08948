#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <expected>
#include <utility>
#include <vector>

// Reads an XML property list whose root is a dictionary, keeping the file's key order. Values
// become the settings store's canonical types (strings, integers, reals, Booleans, dates, data,
// arrays, dictionaries). Anything else, binary property lists included, is refused with the reason.
namespace PropertyListReader {

using Dictionary = std::vector<std::pair<QString, QVariant>>;

// Deeper nesting is refused: the reader recurses, and a small hostile file would exhaust the stack.
constexpr int maximumDepth = 256;

std::expected<Dictionary, QString> readDictionary(const QByteArray& bytes);

} // namespace PropertyListReader

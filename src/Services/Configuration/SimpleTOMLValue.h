#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

// One value of the configuration file's TOML subset.
class SimpleTOMLValue {
public:
    enum class Kind { string, bool_, integer, double_, array, table };
    using Array = QList<SimpleTOMLValue>;
    using Table = QMap<QString, SimpleTOMLValue>;

    static SimpleTOMLValue string(QString text) { return SimpleTOMLValue(std::move(text)); }
    static SimpleTOMLValue bool_(bool flag) { return SimpleTOMLValue(flag); }
    static SimpleTOMLValue integer(qint64 number) { return SimpleTOMLValue(number); }
    static SimpleTOMLValue double_(double number) { return SimpleTOMLValue(number); }
    static SimpleTOMLValue array(Array elements) { return SimpleTOMLValue(std::move(elements)); }
    static SimpleTOMLValue table(Table entries) { return SimpleTOMLValue(std::move(entries)); }

    Kind kind() const { return static_cast<Kind>(m_storage.index()); }

    std::optional<QString> stringValue() const;
    std::optional<bool> boolValue() const;
    // Integers unchanged; a double only when it is finite, whole and within the 64-bit range.
    std::optional<qint64> intValue() const;
    // Doubles unchanged; integers converted.
    std::optional<double> doubleValue() const;
    // Only for an array made of strings alone.
    std::optional<QStringList> stringArrayValue() const;

    // The payload of an array or a table, or nullptr for any other kind.
    const Array* asArray() const { return std::get_if<Array>(&m_storage); }
    const Table* asTable() const { return std::get_if<Table>(&m_storage); }
    Table* asTable() { return std::get_if<Table>(&m_storage); }

    // Same kind and equal payloads; doubles compare numerically, so NaN is unequal to itself,
    // also inside two copies of one array (Qt's containers take shared data as equal).
    friend bool operator==(const SimpleTOMLValue& lhs, const SimpleTOMLValue& rhs);

private:
    using Storage = std::variant<QString, bool, qint64, double, Array, Table>;
    template <typename T> explicit SimpleTOMLValue(T payload) : m_storage(std::move(payload)) {}

    Storage m_storage;
};

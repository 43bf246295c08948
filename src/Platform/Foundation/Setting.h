#pragma once

#include "UserDefaults.h"

#include <QString>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

// One setting of the defaults domain, declared once beside the room that owns it: the stored key
// and the value every reader shows while nothing of the setting's kind is stored. Readers, panes
// and the configuration tables name the declaration, never the key text.
//
// A stored value of another kind (a text where a Boolean belongs) reads as the default and stays
// as stored; Booleans and numbers stand for each other, as the domain's own readers let them.
template <typename T> struct Setting {
    static_assert(std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, qint64> ||
                      std::is_same_v<T, double> || std::is_same_v<T, QString>,
                  "a setting holds a Boolean, an integer, a number or a text");
    // Texts are declared as literals, so every declaration stays a constant.
    using Default = std::conditional_t<std::is_same_v<T, QString>, const char*, T>;

    const char* key;
    Default defaultValue;

    QString name() const { return QString::fromLatin1(key); }
    T fallback() const {
        if constexpr (std::is_same_v<T, QString>)
            return QString::fromUtf8(defaultValue);
        else
            return defaultValue;
    }

    // The value of the setting's kind, if one is stored or registered.
    std::optional<T> stored(const UserDefaults& defaults) const {
        const QString k = name();
        if constexpr (std::is_same_v<T, bool>) {
            return defaults.optionalBool(k);
        } else if constexpr (std::is_same_v<T, double>) {
            return defaults.optionalDouble(k);
        } else if constexpr (std::is_same_v<T, QString>) {
            return defaults.optionalString(k);
        } else {
            // Integers: a fraction is truncated, as the domain's integer reader does; a number
            // the type cannot hold reads as the default.
            const QVariant value = defaults.object(k);
            if (!UserDefaults::isNumber(value))
                return std::nullopt;
            const double number = value.toDouble();
            const std::optional<qint64> whole = defaults.optionalInteger(k);
            if (!whole && !(std::isfinite(number) && number >= double(std::numeric_limits<T>::min()) &&
                            number < -double(std::numeric_limits<T>::min())))
                return std::nullopt;
            const qint64 result = whole ? *whole : static_cast<qint64>(number);
            if (result < std::numeric_limits<T>::min() || result > std::numeric_limits<T>::max())
                return std::nullopt;
            return static_cast<T>(result);
        }
    }
    T read(const UserDefaults& defaults) const { return stored(defaults).value_or(fallback()); }
    // For the readers that take nothing but a stored Boolean: a number reads as the default.
    bool readExactly(const UserDefaults& defaults) const requires std::is_same_v<T, bool> {
        const QVariant value = defaults.object(name());
        return value.typeId() == QMetaType::Bool ? value.toBool() : defaultValue;
    }
    void write(UserDefaults& defaults, const T& value) const {
        defaults.set(name(), QVariant::fromValue(value));
    }
    void remove(UserDefaults& defaults) const { defaults.remove(name()); }
    bool isKey(const QString& changedKey) const { return changedKey == QLatin1String(key); }
};

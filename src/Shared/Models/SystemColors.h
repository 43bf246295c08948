#pragma once

#include <QColor>

// The standard named colours the gradients and tints are made of, as the system palette
// defines them in sRGB.
namespace SystemColors {

inline QColor red() {
    return QColor(255, 59, 48);
}
inline QColor orange() {
    return QColor(255, 149, 0);
}
inline QColor yellow() {
    return QColor(255, 204, 0);
}
inline QColor green() {
    return QColor(52, 199, 89);
}
inline QColor cyan() {
    return QColor(50, 173, 230);
}
inline QColor blue() {
    return QColor(0, 122, 255);
}
inline QColor purple() {
    return QColor(175, 82, 222);
}
inline QColor pink() {
    return QColor(255, 45, 85);
}

} // namespace SystemColors

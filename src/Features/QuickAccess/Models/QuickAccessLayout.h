#pragma once

// Card metrics of the stack, in points. Only the card size scales; spacing and padding do not.
namespace QuickAccessLayout {
constexpr double cardWidth = 180;
constexpr double cardHeight = 112;
constexpr double cardSpacing = 8;
constexpr double containerPadding = 12;
constexpr double scaledCardWidth(double scale) {
    return scale * cardWidth;
}
constexpr double scaledCardHeight(double scale) {
    return scale * cardHeight;
}
} // namespace QuickAccessLayout

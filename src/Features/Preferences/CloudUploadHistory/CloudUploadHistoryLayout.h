#pragma once

#include <QSizeF>

// The upload-history panel's fixed size and corner radius, shared by the panel and its view.
namespace CloudUploadHistoryLayout {

inline constexpr QSizeF panelSize{1040, 680};
inline constexpr double cornerRadius = 32;
// Kept from the top or bottom edge of the work area.
inline constexpr double padding = 20;

} // namespace CloudUploadHistoryLayout

#pragma once

#include "Platform/Foundation/Setting.h"

#include <QString>
#include <optional>

// The capture image format, stored by its raw value.
enum class ImageFormatOption { png, jpeg, webp };

inline constexpr Setting<QString> imageFormatSetting{"screenshot.format", "png"};
// The stored format; an unknown or missing one is PNG.
ImageFormatOption storedImageFormatOption(const UserDefaults& defaults);

QString toRaw(ImageFormatOption format);
std::optional<ImageFormatOption> imageFormatOptionFromRaw(const QString& raw);
// "png", "jpg", "webp".
QString fileExtension(ImageFormatOption format);

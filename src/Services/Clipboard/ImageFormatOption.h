#pragma once

#include <QString>
#include <optional>

// The capture image format stored under `screenshot.format`.
enum class ImageFormatOption { png, jpeg, webp };

QString toRaw(ImageFormatOption format);
std::optional<ImageFormatOption> imageFormatOptionFromRaw(const QString& raw);
// "png", "jpg", "webp".
QString fileExtension(ImageFormatOption format);

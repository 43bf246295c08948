/*
 * Maps image formats to their stored names and back, with PNG as the choice when a stored name is
 * not known.
 */
#include "ImageFormatOption.h"

QString toRaw(ImageFormatOption format) {
    switch (format) {
    case ImageFormatOption::png:
        return QStringLiteral("png");
    case ImageFormatOption::jpeg:
        return QStringLiteral("jpeg");
    case ImageFormatOption::webp:
        return QStringLiteral("webp");
    }
    return QStringLiteral("png");
}

std::optional<ImageFormatOption> imageFormatOptionFromRaw(const QString& raw) {
    // The match is exact and by case: "PNG" or "jpg" gives nothing. A new format must join this
    // list to be read back.
    for (const auto format : {ImageFormatOption::png, ImageFormatOption::jpeg, ImageFormatOption::webp}) {
        if (toRaw(format) == raw)
            return format;
    }
    return std::nullopt;
}

QString fileExtension(ImageFormatOption format) {
    return format == ImageFormatOption::jpeg ? QStringLiteral("jpg") : toRaw(format);
}

ImageFormatOption storedImageFormatOption(const UserDefaults& defaults) {
    return imageFormatOptionFromRaw(imageFormatSetting.read(defaults)).value_or(ImageFormatOption::png);
}

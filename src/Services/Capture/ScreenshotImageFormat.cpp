#include "ScreenshotImageFormat.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Clipboard/ImageFormatOption.h"

ImageFormat screenshotImageFormat(const UserDefaults& defaults) {
    const QVariant stored = defaults.object(QStringLiteral("screenshot.format"));
    const auto option =
        stored.typeId() == QMetaType::QString ? imageFormatOptionFromRaw(stored.toString()) : std::nullopt;
    switch (option.value_or(ImageFormatOption::png)) {
    case ImageFormatOption::png:
        return ImageFormat::png();
    case ImageFormatOption::jpeg:
        return ImageFormat::jpeg(0.9);
    case ImageFormatOption::webp:
        return ImageFormat::webp();
    }
    return ImageFormat::png();
}

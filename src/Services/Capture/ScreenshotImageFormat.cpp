/*
 * Turns the stored format option into the format used for saving; the last return covers a value
 * outside the three cases.
 */
#include "ScreenshotImageFormat.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Clipboard/ImageFormatOption.h"

ImageFormat screenshotImageFormat(const UserDefaults& defaults) {
    switch (storedImageFormatOption(defaults)) {
    case ImageFormatOption::png:
        return ImageFormat::png();
    case ImageFormatOption::jpeg:
        return ImageFormat::jpeg(0.9);
    case ImageFormatOption::webp:
        return ImageFormat::webp();
    }
    return ImageFormat::png();
}

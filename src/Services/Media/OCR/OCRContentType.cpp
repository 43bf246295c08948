/*
 * Maps each content type to its raw name; a value outside the enum gives a null string.
 */
#include "OCRContentType.h"

QString toRaw(OCRContentType type) {
    switch (type) {
    case OCRContentType::interfaceText:
        return QStringLiteral("interfaceText");
    case OCRContentType::denseDocument:
        return QStringLiteral("denseDocument");
    case OCRContentType::code:
        return QStringLiteral("code");
    }
    return {};
}

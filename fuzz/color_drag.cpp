// The colour a swatch drag carries as plain text: a payload it accepts, encoded again, reads back
// the same, so a swatch dragged on from a drop keeps its colour and its favourite row.
#include "FuzzCheck.h"

#include "Shared/Services/ColorDragPayload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto payload = ColorDragPayload::parsePlainText(text);
    if (!payload)
        return 0;
    const auto reread = ColorDragPayload::parsePlainText(payload->encodedPlainText());
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(*reread == *payload);
    return 0;
}

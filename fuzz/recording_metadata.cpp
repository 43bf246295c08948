// The recording metadata reader: a record it accepts, written back, reads back the same, and its
// canonical form is already canonical, so the video editor never loses a recording's cursor data
// to a save of what it loaded.
#include "FuzzCheck.h"

#include "Services/Capture/Recording/RecordingMetadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto record = RecordingMetadata::decode(bytes);
    if (!record)
        return 0;
    const QByteArray written = record->encoded();
    const auto reread = RecordingMetadata::decode(written);
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(reread->encoded() == written);
    const RecordingMetadata canonical = record->canonicalizedForCurrentVersion();
    FUZZ_CHECK(canonical.canonicalizedForCurrentVersion() == canonical);
    const auto canonicalReread = RecordingMetadata::decode(canonical.encoded());
    FUZZ_CHECK(canonicalReread.has_value() && canonicalReread->encoded() == canonical.encoded());
    return 0;
}

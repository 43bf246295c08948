// The recording metadata store's index reader: an index it accepts, written back, reads back the
// same, so a sweep that saves what it loaded never drops or changes an entry.
#include "FuzzCheck.h"

#include "Services/Capture/Recording/RecordingMetadataStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto index = RecordingMetadataStore::decodeIndex(bytes);
    if (!index)
        return 0;
    const QByteArray written = RecordingMetadataStore::encodeIndex(*index);
    const auto reread = RecordingMetadataStore::decodeIndex(written);
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(reread->entries.size() == index->entries.size());
    FUZZ_CHECK(RecordingMetadataStore::encodeIndex(*reread) == written);
    return 0;
}

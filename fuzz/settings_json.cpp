// The settings store's file reader: every value it read is written back and read back the same,
// so saving a loaded file never turns a readable value into one the next start sets aside.
#include "FuzzCheck.h"

#include "Platform/Foundation/UserDefaults.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const UserDefaults::StoredFile stored = UserDefaults::readStored(bytes);
    if (!stored.isObject)
        return 0;
    const QByteArray written = UserDefaults::storedBytes(stored.values);
    const UserDefaults::StoredFile reread = UserDefaults::readStored(written);
    FUZZ_CHECK(reread.problem.isEmpty());
    FUZZ_CHECK(reread.values.keys() == stored.values.keys());
    // Compared through their bytes: NaN is unequal to itself as a value.
    FUZZ_CHECK(UserDefaults::storedBytes(reread.values) == written);
    return 0;
}

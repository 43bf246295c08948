/*
 * Hands callers of the shared reader either the installed override or a forwarder that passes each
 * image to the reader offered by the loaded module. A module that cannot offer one becomes an
 * ordinary read error carrying the loader's text, so callers need no separate path for it.
 */
#include "BarcodeReaderModule.h"
#include "BarcodeReader.h"

#include "Platform/Foundation/ModuleLoader.h"

#include <atomic>

namespace {

std::atomic<BarcodeReader*> g_override{nullptr};

// The shared reader: the module is loaded when the first image is read.
class ModuleBarcodeReader final : public BarcodeReader {
public:
    std::expected<QList<BarcodeObservation>, BarcodeReaderError> detectQRCodes(const QImage& image) override {
        const auto reader = module().offer<BarcodeReader>();
        if (!reader)
            return std::unexpected(BarcodeReaderError{reader.error()});
        return (*reader)->detectQRCodes(image);
    }
};

} // namespace

BarcodeReader& BarcodeReader::shared() {
    if (BarcodeReader* reader = g_override.load())
        return *reader;
    static ModuleBarcodeReader reader;
    return reader;
}

void BarcodeReader::setSharedOverride(BarcodeReader* reader) {
    g_override.store(reader);
}

bool BarcodeReaderModule::isLoaded() {
    return module().isLoaded();
}

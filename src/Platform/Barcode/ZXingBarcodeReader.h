#pragma once

#include "BarcodeReader.h"

// QR detection through ZXing-cpp. That version has no option for inverted codes, so a second pass
// runs over the inverted image and adds the codes the first one missed.
class ZXingBarcodeReader final : public BarcodeReader {
public:
    std::expected<QList<BarcodeObservation>, BarcodeReaderError> detectQRCodes(const QImage& image) override;
};

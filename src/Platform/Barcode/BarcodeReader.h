#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <expected>
#include <optional>

// One code the reader found.
struct BarcodeObservation {
    enum class Symbology { qr, other };
    Symbology symbology = Symbology::qr;
    std::optional<QString> payload; // absent when the content is not text (binary data)
    QRectF boundingBox;             // normalised, origin at the lower-left, y upwards
};

struct BarcodeReaderError {
    QString detail;
    QString localizedDescription() const { return detail; }
};

// Reads QR codes, dark on light and light on dark, upright or turned. Synchronous; safe to call
// from several threads at once.
class BarcodeReader {
public:
    virtual ~BarcodeReader() = default;
    virtual std::expected<QList<BarcodeObservation>, BarcodeReaderError>
    detectQRCodes(const QImage& image) = 0;

    // The reader of this system (ZXing), or the override a test installed.
    static BarcodeReader& shared();
    static void setSharedOverride(BarcodeReader* reader);
};

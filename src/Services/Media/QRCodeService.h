#pragma once

#include "Platform/Barcode/BarcodeReader.h"
#include "Services/Media/QR/QRCodeDetection.h"

#include <QCoroTask>

// Decodes the QR codes of captured images.
class QRCodeService {
public:
    explicit QRCodeService(BarcodeReader& reader);
    static QRCodeService& shared();

    // Every QR code of the image: distinct payloads in reading order, on the shared thread pool.
    QCoro::Task<std::expected<QRCodeDetectionResult, BarcodeReaderError>> detect(QImage image);

    // The result of the reader's observations: codes without text counted, blank payloads
    // dropped, repeats after the first removed, then sorted in reading order.
    static QRCodeDetectionResult result(const QList<BarcodeObservation>& observations);

private:
    BarcodeReader& m_reader;
};

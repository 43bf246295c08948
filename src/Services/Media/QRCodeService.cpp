/*
 * Runs the barcode reader on a pool thread, then filters, deduplicates and orders what it saw. The
 * second half, result, is static and needs no reader, so it works on any list of observations.
 */
#include "QRCodeService.h"

#include <QCoroFuture>
#include <QtConcurrentRun>

QRCodeService::QRCodeService(BarcodeReader& reader) : m_reader(reader) {}

QRCodeService& QRCodeService::shared() {
    static QRCodeService service(BarcodeReader::shared());
    return service;
}

QCoro::Task<std::expected<QRCodeDetectionResult, BarcodeReaderError>> QRCodeService::detect(QImage image) {
    // The job holds the reader pointer and its own copy of the image, not the service, so the
    // reader must outlive the job.
    BarcodeReader* reader = &m_reader;
    auto job = QtConcurrent::run([reader, image] { return reader->detectQRCodes(image); });
    auto observations = co_await job;
    if (!observations)
        co_return std::unexpected(observations.error());
    co_return result(*observations);
}

QRCodeDetectionResult QRCodeService::result(const QList<BarcodeObservation>& observations) {
    QRCodeDetectionResult result;
    for (const auto& observation : observations) {
        if (observation.symbology != BarcodeObservation::Symbology::qr)
            continue;
        // Counted per code, so two codes without text add two.
        if (!observation.payload) {
            ++result.unsupportedPayloadCount;
            continue;
        }
        const QString& payload = *observation.payload;
        if (payload.trimmed().isEmpty())
            continue;
        // Payloads are compared untrimmed: "A" and "A " stay separate. The first of equal payloads
        // keeps its box.
        const bool repeated = std::any_of(result.detections.begin(), result.detections.end(),
                                          [&](const QRCodeDetection& d) { return d.payload == payload; });
        if (!repeated)
            result.detections.append(
                {payload, observation.boundingBox, QRPayloadClassifier::classify(payload)});
    }
    // Boxes are y-up: QRectF's bottom() is the top edge.
    std::stable_sort(result.detections.begin(), result.detections.end(),
                     [](const QRCodeDetection& a, const QRCodeDetection& b) {
                         const QRectF& x = a.boundingBox;
                         const QRectF& y = b.boundingBox;
                         // For two boxes 0.10 high the limit is 0.06: with centres 0.05 apart the
                         // left one goes first, with 0.07 the upper one.
                         if (std::abs(x.center().y() - y.center().y()) >
                             0.6 * std::max(x.height(), y.height()))
                             return x.bottom() > y.bottom();
                         return x.left() < y.left();
                     });
    return result;
}

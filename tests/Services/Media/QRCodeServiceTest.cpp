/*
 * Feeds hand-made barcode observations to the service and checks which become detections, in what
 * order, and how many are counted as unsupported.
 */
#include "Services/Media/QRCodeService.h"

#include <gtest/gtest.h>

namespace {

BarcodeObservation code(std::optional<QString> payload, QRectF box,
                        BarcodeObservation::Symbology symbology = BarcodeObservation::Symbology::qr) {
    return BarcodeObservation{symbology, std::move(payload), box};
}

} // namespace

TEST(QRCodeServiceTest, ResultFromObservations) {
    // Larger y is higher up, so the box at 0.80 is read first. Centres 0.60 and 0.65 are close
    // enough to share a row, which is then read left to right: x 0.1 before x 0.5.
    const QRectF leftLower(0.1, 0.50, 0.2, 0.2);   // centre y 0.60
    const QRectF rightHigher(0.5, 0.55, 0.2, 0.2); // centre y 0.65: same row
    const QRectF top(0.6, 0.75, 0.1, 0.1);         // centre y 0.80: a row above
    const auto result = QRCodeService::result({
        code(QStringLiteral("right"), rightHigher),
        code(QStringLiteral(" left "), leftLower),
        code(QStringLiteral("right"), top), // a repeat elsewhere: the first one stays
        code(QStringLiteral("top"), top),
        code(std::nullopt, top),           // binary content
        code(QStringLiteral(" \n "), top), // blank: neither kept nor counted
        code(QStringLiteral("ean"), top, BarcodeObservation::Symbology::other),
    });
    // Stops here on a wrong count, since the lines below index the list.
    ASSERT_EQ(result.detections.size(), 3);
    EXPECT_EQ(result.detections[0].payload, QStringLiteral("top"));
    EXPECT_EQ(result.detections[1].payload, QStringLiteral(" left "));
    EXPECT_EQ(result.detections[2].payload, QStringLiteral("right"));
    // The box proves which duplicate survived: the second "right" sat in the top row.
    EXPECT_EQ(result.detections[2].boundingBox, rightHigher);
    // Of the four dropped observations, the one without a payload is counted; the repeat, the
    // blank and the non-QR code are not.
    EXPECT_EQ(result.unsupportedPayloadCount, 1);

    const auto onlyBinary = QRCodeService::result({code(std::nullopt, top)});
    EXPECT_TRUE(onlyBinary.detections.isEmpty());
    EXPECT_TRUE(onlyBinary.hasCopyablePayloads());
    EXPECT_FALSE(QRCodeDetectionResult::empty().hasCopyablePayloads());
}

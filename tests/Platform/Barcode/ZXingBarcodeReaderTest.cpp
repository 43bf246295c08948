/*
 * Draws QR codes with the external qrencode program, places some on larger pages, and checks what
 * the reader and the service make of them. The first test calls the reader directly and turns its
 * observations into a result with QRCodeService::result. The second goes through the asynchronous
 * detect of a service built on the shared reader, and blocks on it with QCoro::waitFor. A failed
 * qrencode run gives a null image, so the program has to be installed for these tests to pass.
 */
#include "Platform/Barcode/ZXingBarcodeReader.h"
#include "Services/Media/QRCodeService.h"

#include <QCoroTask>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A code drawn by qrencode: `moduleSize` pixels per module, dark on light unless inverted.
QImage qrencode(const QByteArray& payload, int moduleSize = 4, bool inverted = false) {
    // The directory and the PNG in it vanish on return; the image survives because its pixels are
    // loaded into memory before that.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("code.png"));
    QStringList arguments{QStringLiteral("-o"), path,
                          QStringLiteral("-s"), QString::number(moduleSize),
                          QStringLiteral("-m"), QStringLiteral("4")};
    if (inverted)
        arguments += {QStringLiteral("--foreground=FFFFFF"), QStringLiteral("--background=202024")};
    // The payload is one argument and passes through no shell, so spaces, semicolons and the line
    // breaks of the vCard reach qrencode unchanged.
    arguments.append(QString::fromUtf8(payload));
    QProcess process;
    process.start(QStringLiteral("qrencode"), arguments);
    // A program that cannot be started, one that takes over ten seconds and one that exits with an
    // error all end in a null image.
    if (!process.waitForFinished(10'000) || process.exitCode() != 0)
        return {};
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// Codes placed on a larger page: at (x, y) from the top-left, turned by `degrees`.
QImage page(QSize size, const QList<std::tuple<QImage, QPoint, double>>& codes,
            QColor background = Qt::white) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    // Without smoothing, a turned code keeps its two colours instead of gaining blended greys
    // along the module edges.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const auto& [code, at, degrees] : codes) {
        painter.save();
        // Moving the origin to the code's centre makes the rotation turn it in place. `at` is
        // therefore the top-left corner of the unturned code, not of the turned one.
        painter.translate(at + QPoint(code.width() / 2, code.height() / 2));
        painter.rotate(degrees);
        painter.drawImage(QPoint(-code.width() / 2, -code.height() / 2), code);
        painter.restore();
    }
    painter.end();
    return image;
}

} // namespace

TEST(ZXingBarcodeReaderTest, ReadsCodesOfEveryKind) {
    ZXingBarcodeReader reader;
    using C = QRPayloadClassification;
    struct Case {
        const char* name;
        QImage image;
        QByteArray payload;
        C classification;
    };
    const QImage url = qrencode("https://example.com/Docs");
    ASSERT_FALSE(url.isNull()) << "qrencode is needed";
    const Case cases[] = {
        {"dark on light", url, "https://example.com/Docs", C::webURL("https", QStringLiteral("example.com"))},
        {"light on dark", qrencode("WIFI:S:Office;T:WPA;P:secret;;", 4, true),
         "WIFI:S:Office;T:WPA;P:secret;;", C::urlScheme("wifi")},
        {"small", qrencode("MECARD:N:Doe,John;TEL:0123;;", 2), "MECARD:N:Doe,John;TEL:0123;;",
         C::urlScheme("mecard")},
        {"rotated", page({400, 400}, {{qrencode("Meeting at ten"), {100, 100}, 30.0}}), "Meeting at ten",
         C::plainText()},
        {"vcard", qrencode("BEGIN:VCARD\nVERSION:3.0\nFN:John Doe\nEND:VCARD"),
         "BEGIN:VCARD\nVERSION:3.0\nFN:John Doe\nEND:VCARD", C::plainText()},
    };
    for (const auto& c : cases) {
        const auto observations = reader.detectQRCodes(c.image);
        ASSERT_TRUE(observations) << c.name;
        const auto result = QRCodeService::result(*observations);
        ASSERT_EQ(result.detections.size(), 1) << c.name;
        EXPECT_EQ(result.detections[0].payload, QString::fromUtf8(c.payload)) << c.name;
        EXPECT_EQ(result.detections[0].classification, c.classification) << c.name;
    }
}

TEST(ZXingBarcodeReaderTest, ReadingOrderBoxesAndEmptyPages) {
    QRCodeService service(BarcodeReader::shared());
    // The page is given the codes in the order second, third, first, so the expected result order
    // cannot come from the order of drawing.
    const QImage a = qrencode("first"), b = qrencode("second"), c = qrencode("third");
    // "second" sits right of "first" and a little higher; "third" is on the row below.
    const QImage image = page({600, 500}, {{b, {320, 30}, 0.0}, {c, {40, 300}, 0.0}, {a, {40, 50}, 0.0}});
    const auto result = QCoro::waitFor(service.detect(image));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->detections.size(), 3);
    EXPECT_EQ(result->detections[0].payload, QStringLiteral("first"));
    EXPECT_EQ(result->detections[1].payload, QStringLiteral("second"));
    EXPECT_EQ(result->detections[2].payload, QStringLiteral("third"));
    // Normalised, y upwards: the first code's box lies in the top-left quarter.
    const QRectF box = result->detections[0].boundingBox;
    // The symbol starts inside its quiet margin of 4 modules at 4 pixels, 16 pixels in: (40 + 16)
    // / 600 is about 0.093.
    EXPECT_NEAR(box.left(), (40.0 + 16) / 600, 0.02);
    // QRectF::top() is the smaller y. With y pointing up that is the lower edge, so a value above
    // 0.5 puts the whole box in the upper half.
    EXPECT_GT(box.top(), 0.5);
    EXPECT_LT(box.right(), 0.5);

    const auto blank = QCoro::waitFor(service.detect(page({200, 200}, {})));
    ASSERT_TRUE(blank);
    // A page without codes is a success with an empty result, while a null image is a failure.
    EXPECT_EQ(*blank, QRCodeDetectionResult::empty());
    EXPECT_FALSE(QCoro::waitFor(service.detect(QImage())));
}

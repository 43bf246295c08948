/*
 * Runs two foreground segmenters on painted scenes whose subject is known exactly, and measures
 * how well the mask overlaps it. One segmenter works without a model file; the other loads an ONNX
 * network, which a Python script writes into a temporary folder during the test. The last test
 * goes through the shared segmenter, which is loaded on first use and must fall back to the first
 * engine when the model path leads nowhere.
 */
#include "Platform/Segmentation/OpenCV/SaliencyGrabCutSegmenter.h"
#include "Platform/Segmentation/OpenCV/SalientObjectModelSegmenter.h"
#include "Platform/Segmentation/SegmentationModule.h"

#include "support/PeerSkip.h"

#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QImage gradient(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, size.width(), size.height());
    fill.setColorAt(0, QColor(40, 70, 160));
    fill.setColorAt(1, QColor(150, 190, 230));
    painter.fillRect(image.rect(), fill);
    return image;
}

// Share of mask pixels above half strength that agree with `truth` (intersection over union).
double iou(const QImage& mask, const QImage& truth) {
    qint64 both = 0, either = 0;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x) {
            // Both images are cut at half strength, so soft mask edges count as either in or out.
            // The truth image must be at least as large as the mask, whose size drives the loops.
            const bool a = qGray(mask.pixel(x, y)) > 127, b = qGray(truth.pixel(x, y)) > 127;
            both += a && b;
            either += a || b;
        }
    // Two empty images agree fully; this also avoids dividing by zero.
    return either ? double(both) / double(either) : 1.0;
}

QImage truthOf(QSize size, const QPainterPath& subject) {
    // Painted without antialiasing, so the truth is strictly 0 or 255.
    QImage truth(size, QImage::Format_Grayscale8);
    truth.fill(0);
    QPainter painter(&truth);
    painter.fillPath(subject, Qt::white);
    return truth;
}

} // namespace

TEST(SaliencyGrabCutSegmenterTest, FindsAShapeOnAGradient) {
    QImage image = gradient({320, 240});
    QPainterPath star;
    star.addEllipse(QRectF(90, 50, 120, 120));
    star.addRect(QRectF(130, 150, 60, 50));
    // The ellipse reaches down to y = 170 and the rectangle starts at 150. Under the default
    // odd-even rule their overlap would be a hole, in the picture and in the truth alike.
    star.setFillRule(Qt::WindingFill);
    {
        // The block ends the painter before the segmenter reads the image.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(star, QColor(230, 120, 30));
    }
    SaliencyGrabCutSegmenter segmenter;
    const auto mask = segmenter.foregroundMask(image);
    ASSERT_TRUE(mask.has_value()) << mask.error().detail.toStdString();
    EXPECT_EQ(mask->engine, SaliencyGrabCutSegmenter::engineName);
    EXPECT_EQ(mask->mask.size(), image.size());
    EXPECT_EQ(mask->instanceCount, 1);
    EXPECT_GT(iou(mask->mask, truthOf(image.size(), star)), 0.9);
}

TEST(SaliencyGrabCutSegmenterTest, PlainImageHasNoSubjectAndCancelStops) {
    SaliencyGrabCutSegmenter segmenter;
    const QImage plain = gradient({200, 120});
    const auto mask = segmenter.foregroundMask(plain);
    ASSERT_TRUE(mask.has_value());
    // Finding no subject is a success with a full-sized mask and a count of 0, not an error.
    EXPECT_EQ(mask->instanceCount, 0);
    EXPECT_EQ(mask->mask.size(), plain.size());

    // The flag is already set on entry, and the image has a clear subject, so the error can't come
    // from an empty scene.
    const std::atomic_bool cancel = true;
    QImage busy = plain;
    QPainter(&busy).fillRect(60, 30, 60, 50, Qt::red);
    const auto stopped = segmenter.foregroundMask(busy, &cancel);
    ASSERT_FALSE(stopped.has_value());
    EXPECT_EQ(stopped.error().code, ForegroundSegmenterError::Code::cancelled);
    EXPECT_FALSE(segmenter.foregroundMask(QImage()).has_value());
}

TEST(SalientObjectModelSegmenterTest, RunsAnOnnxNetworkInRgbOrder) {
    QTemporaryDir dir;
    const QString model = dir.filePath(QStringLiteral("model.onnx"));
    const QString script = qEnvironmentVariable("ZR_SOURCE_DIR") +
                           QStringLiteral("/tests/Platform/Segmentation/make_red_channel_model.py");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {script, model});
    // Covers an interpreter that doesn't start, one that takes over a minute and a script that
    // fails: all of them skip the test.
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        ZR_SKIP_WITHOUT_PEER(
            "python3-onnx cannot write the test network: " << python.readAllStandardError().data());

    QString error;
    EXPECT_EQ(SalientObjectModelSegmenter::load(dir.filePath(QStringLiteral("missing.onnx")), &error),
              nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("no model file")));
    QFile junk(dir.filePath(QStringLiteral("junk.onnx")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a network");
    // Closing flushes the text to disk, so that the loader meets a file that exists but is no
    // network.
    junk.close();
    EXPECT_EQ(SalientObjectModelSegmenter::load(junk.fileName(), &error), nullptr);

    auto segmenter = SalientObjectModelSegmenter::load(model, &error);
    ASSERT_NE(segmenter, nullptr) << error.toStdString();
    // A red subject on a blue background: swapped channels would pick the background.
    QImage image(480, 270, QImage::Format_RGB32);
    image.fill(QColor(20, 40, 220));
    QPainterPath subject;
    subject.addRect(QRectF(120, 60, 200, 140));
    QPainter(&image).fillPath(subject, QColor(230, 30, 30));
    const auto mask = segmenter->foregroundMask(image);
    ASSERT_TRUE(mask.has_value()) << mask.error().detail.toStdString();
    EXPECT_EQ(mask->engine, SalientObjectModelSegmenter::engineName);
    EXPECT_EQ(mask->mask.size(), image.size());
    EXPECT_EQ(mask->instanceCount, 1);
    // The subject is 200 x 140 pixels. A mask two pixels too wide on every side still passes with
    // 28000 / 29376 = 0.953; three pixels give 0.931 and fail.
    EXPECT_GT(iou(mask->mask, truthOf(image.size(), subject)), 0.95);

    // A flat map means nothing stands out.
    QImage plain(100, 100, QImage::Format_RGB32);
    plain.fill(QColor(20, 40, 220));
    const auto none = segmenter->foregroundMask(plain);
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->instanceCount, 0);
}

TEST(ForegroundSegmenterModuleTest, SharedSegmenterLoadsWithItsFirstUseAndFallsBackWithoutAModel) {
    // Must be set before the first use of the shared segmenter, which is what triggers loading.
    // Loading is process-wide state, so the check below holds only while nothing earlier in the
    // process has used the module.
    qputenv("ZR_SALIENT_OBJECT_MODEL", "/nonexistent/salient-object.onnx");
    EXPECT_FALSE(SegmentationModule::isLoaded()); // nothing in this binary asked for it yet
    const auto mask = ForegroundSegmenter::shared().foregroundMask(gradient({64, 48}));
    ASSERT_TRUE(mask.has_value()) << mask.error().detail.toStdString();
    EXPECT_EQ(mask->engine, SaliencyGrabCutSegmenter::engineName);
    EXPECT_TRUE(SegmentationModule::isLoaded());
}

/*
 * Checks which background picture and blurred copy stay in place as the style changes and pictures
 * arrive late, out of order or not at all. The fixture's loader answers nothing by itself: it
 * queues each completion in `pending`, and a test delivers them by index in the order it wants.
 * The fake blur writes its radius into the red channel, so a pixel shows which radius was asked
 * for. The last test leaves the fakes and runs the preview's and the export's standard blurs on
 * one picture.
 */
#include "Features/VideoEditor/Document/VideoEditorBackgroundImages.h"
#include "Features/VideoEditor/Services/ZoomFrameRenderer.h"
#include "support/RecordingLogger.h"

#include <QTest>
#include <gtest/gtest.h>

#include <map>

namespace {

struct VideoEditorBackground : ::testing::Test {
    RecordingLogger log;
    std::vector<std::pair<QUrl, VideoEditorBackgroundImages::ImageCompletion>> pending;
    int blurs = 0;
    // Declared after `pending` and `blurs`, which its callbacks use, so it is also destroyed
    // before them.
    VideoEditorBackgroundImages images{
        {[this](const QUrl& url, auto done) { pending.emplace_back(url, std::move(done)); },
         [this](const QImage& image, double radius) -> std::optional<QImage> {
             ++blurs;
             QImage blurred(image.size(), QImage::Format_ARGB32_Premultiplied);
             blurred.fill(QColor::fromRgb(int(radius), 0, 0));
             return blurred;
         }}};
    const QUrl a = QUrl::fromLocalFile(QStringLiteral("/pictures/a.jpg"));
    const QUrl b = QUrl::fromLocalFile(QStringLiteral("/pictures/b.jpg"));

    static QImage picture(QColor colour) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }
    // The index counts requests in the order they were made. One that was never made throws from
    // at() instead of passing unnoticed.
    void deliver(size_t index, std::optional<QImage> image) { pending.at(index).second(std::move(image)); }
};

} // namespace

TEST_F(VideoEditorBackground, OnlyTheLatestPictureIsApplied) {
    images.styleChanged(BackgroundStyle::Wallpaper{a});
    images.styleChanged(BackgroundStyle::Wallpaper{b});
    // The second style does not cancel the first request: both can still answer, so the late one
    // has to be told apart on arrival.
    ASSERT_EQ(pending.size(), 2u);
    deliver(1, picture(Qt::blue));
    deliver(0, picture(Qt::red)); // A's late answer
    ASSERT_TRUE(images.backgroundImage());
    EXPECT_EQ(images.backgroundImage()->pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_FALSE(images.blurredImage());
    EXPECT_EQ(log.entries(QStringLiteral("Background style changed")).back().context->value("style"),
              QStringLiteral("wallpaper(file:///pictures/b.jpg)"));
}

TEST_F(VideoEditorBackground, BlurredStyleGetsABlurredCopyOfThePicturesSize) {
    images.styleChanged(BackgroundStyle::Blurred{a});
    deliver(0, picture(Qt::green));
    EXPECT_TRUE(images.backgroundImage());
    // The picture is there as soon as it is delivered, but the blurred copy may come later, so the
    // event loop runs for up to five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return images.blurredImage().has_value(); }, 5000));
    EXPECT_EQ(images.blurredImage()->size(), QSize(64, 48));
    EXPECT_EQ(images.blurredImage()->pixelColor(0, 0).red(), 20) << "the blur radius";

    // A gradient drops both at once, and a late picture stays discarded.
    images.styleChanged(BackgroundStyle::Wallpaper{b});
    images.styleChanged(BackgroundStyle::Gradient{});
    EXPECT_FALSE(images.backgroundImage());
    EXPECT_FALSE(images.blurredImage());
    // Index 1 is B's request; A's was 0.
    deliver(1, picture(Qt::blue));
    EXPECT_FALSE(images.backgroundImage());
}

TEST_F(VideoEditorBackground, UnreadablePictureLeavesNoImageAndOneLine) {
    images.styleChanged(BackgroundStyle::Blurred{a});
    deliver(0, std::nullopt);
    EXPECT_FALSE(images.backgroundImage());
    EXPECT_FALSE(images.blurredImage());
    // With no picture there is nothing to blur, so the blur must not even be called.
    EXPECT_EQ(blurs, 0);
    EXPECT_EQ(log.entries(QStringLiteral("Background picture could not be read")).size(), 1u);
}

// The preview's blurred wallpaper and the export's have the same edge: a plain picture stays plain
// and opaque to its border in both.
TEST(VideoEditorBackgroundBlur, PreviewAndExportKeepTheSameEdge) {
    QImage picture(200, 120, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(40, 120, 200));
    const auto preview = VideoEditorBackgroundImages::standardDependencies().blur(picture, 20);
    ASSERT_TRUE(preview);
    // The export's blur works in place, so it gets its own copy and `picture` stays as it was.
    QImage exported = picture;
    ASSERT_TRUE(
        ZoomFrameRenderer::standardDependencies().blur(exported, ZoomFrameRenderer::wallpaperBlurSigma));
    // A corner, the right edge, the bottom edge and the middle. A blur that mixed in transparent
    // pixels from beyond the border would lower the alpha at the first three.
    for (const QPoint at : {QPoint(0, 0), QPoint(199, 60), QPoint(100, 119), QPoint(100, 60)}) {
        for (const QImage* image : std::initializer_list<const QImage*>{&*preview, &exported}) {
            const QColor c = image->pixelColor(at);
            EXPECT_EQ(c.alpha(), 255) << at.x() << "," << at.y();
            EXPECT_NEAR(c.blue(), 200, 2) << at.x() << "," << at.y();
        }
    }
}

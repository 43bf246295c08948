// Render of a 4K screenshot with 50 annotations, 10 of them blurs, at the canvas's two cache
// qualities and through the exporter, beside the same ten blurs done with plain cv::GaussianBlur.
#include "Features/Annotate/Services/AnnotationRenderer.h"
#include "Features/Annotate/Services/BlurCacheManager.h"
#include "Features/Annotate/Services/CanvasPainting.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>

namespace {

constexpr int width = 3840, height = 2160;

const QImage& screenshot() {
    static const QImage image = [] {
        QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
        QRandomGenerator rng(7);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < width; ++x)
                row[x] = qRgb((x / 16) % 2 ? 240 : 30, (y * 255) / height, int(rng.bounded(256)));
        }
        return img;
    }();
    return image;
}

QRectF blurRect(int i) {
    return QRectF(100 + (i % 5) * 700, 150 + (i / 5) * 900, 520, 380);
}

QList<AnnotationItem> annotations() {
    QList<AnnotationItem> items;
    AnnotationProperties props;
    props.strokeColor = Qt::red;
    props.strokeWidth = 4;
    for (int i = 0; i < 10; ++i) {
        AnnotationProperties blur = props;
        blur.strokeWidth = 10;
        items.append({QUuid::createUuid(), AnnotationType(AnnotationType::Blur{BlurType::gaussian}),
                      blurRect(i), blur});
    }
    for (int i = 0; i < 40; ++i) {
        const QRectF r(60 + (i % 8) * 460, 100 + (i / 8) * 400, 300, 200);
        switch (i % 4) {
        case 0:
            items.append({QUuid::createUuid(), AnnotationType(AnnotationType::Rectangle{}), r, props});
            break;
        case 1:
            items.append({QUuid::createUuid(),
                          AnnotationType(AnnotationType::Arrow{ArrowGeometry(r.topLeft(), r.bottomRight())}),
                          r, props});
            break;
        case 2:
            items.append(
                {QUuid::createUuid(), AnnotationType(AnnotationType::Text{"Annotation text"}), r, props});
            break;
        default:
            items.append({QUuid::createUuid(),
                          AnnotationType(AnnotationType::Path{{r.topLeft(), r.center(), r.bottomRight()}}), r,
                          props});
        }
    }
    return items;
}

void renderAll(BlurCacheManager* cache, const QSet<QUuid>& interactive) {
    static const SharedImage source = std::make_shared<const QImage>(screenshot());
    static const QList<AnnotationItem> items = annotations();
    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&canvas);
    p.setTransform(CanvasPainting::flipTransform(height, 1));
    CanvasPainting::drawImageUpright(p, QRectF(0, 0, width, height), *source);
    AnnotationRenderer renderer;
    renderer.context = &p;
    renderer.sourceImage = source;
    renderer.sourceCGImage = source;
    renderer.blurCacheManager = cache;
    renderer.interactiveBlurAnnotationIds = interactive;
    for (const auto& item : renderOrdered(items))
        renderer.draw(item);
}

// The cache's own background render of all ten regions, as the canvas waits for none of them.
void cachedRenders(benchmark::State& state, BlurRenderQuality quality) {
    const QImage& source = screenshot();
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            const QRectF r = blurRect(i);
            auto image = BlurCacheManager::renderBlurToImage(
                r, source, QSizeF(width, height), BlurType::gaussian,
                AnnotationProperties::gaussianBlurRadius(10),
                BlurCacheManager::renderScale(source.size(), QSizeF(width, height), r), quality);
            benchmark::DoNotOptimize(image);
        }
    }
}

void BM_BlurRegionsInteractive(benchmark::State& state) {
    cachedRenders(state, BlurRenderQuality::interactive);
}
void BM_BlurRegionsSettled(benchmark::State& state) {
    cachedRenders(state, BlurRenderQuality::settled);
}

// A full redraw with every blur already cached: what the canvas pays per frame.
void BM_CanvasRedrawCached(benchmark::State& state) {
    BlurCacheManager cache;
    renderAll(&cache, {});
    // Let the background renders land.
    while (cache.entryCount() < 10) {
        QCoreApplication::processEvents();
        renderAll(&cache, {});
    }
    for (auto _ : state)
        renderAll(&cache, {});
}

// The exporter's path: no cache, every blur at export quality.
void BM_ExportRender(benchmark::State& state) {
    for (auto _ : state)
        renderAll(nullptr, {});
}

// The floor: the same ten regions blurred with plain cv::GaussianBlur at the same sigma.
void BM_PlainOpenCVGaussian(benchmark::State& state) {
    const QImage& source = screenshot();
    const cv::Mat mat(source.height(), source.width(), CV_8UC4, const_cast<uchar*>(source.constBits()),
                      size_t(source.bytesPerLine()));
    const double sigma = AnnotationProperties::gaussianBlurRadius(10);
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            const QRectF r = blurRect(i);
            cv::Mat roi =
                mat(cv::Rect(int(r.x()), int(height - r.bottom()), int(r.width()), int(r.height()))).clone();
            cv::GaussianBlur(roi, roi, cv::Size(0, 0), sigma, 0, cv::BORDER_REPLICATE);
            benchmark::DoNotOptimize(roi.data);
        }
    }
}

} // namespace

BENCHMARK(BM_BlurRegionsInteractive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurRegionsSettled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasRedrawCached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainOpenCVGaussian)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

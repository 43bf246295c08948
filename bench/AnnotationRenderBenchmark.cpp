// Render of a 4K screenshot with 50 annotations, 10 of them blurs, at the canvas's two cache
// qualities and through the exporter, beside the renderer's ten blurs done with plain
// cv::GaussianBlur at full resolution as the floor.
#include "Features/Annotate/Services/AnnotationRenderer.h"
#include "Features/Annotate/Services/BlurCacheManager.h"
#include "Features/Annotate/Services/BlurEffectRenderer.h"
#include "Features/Annotate/Services/CanvasPainting.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>

#include <cmath>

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

const QList<AnnotationItem>& items() {
    static const QList<AnnotationItem> all = annotations();
    return all;
}

QSet<QUuid> blurIds() {
    QSet<QUuid> ids;
    for (const auto& item : items())
        if (item.type.as<AnnotationType::Blur>())
            ids.insert(item.id);
    return ids;
}

void renderAll(BlurCacheManager* cache, const QSet<QUuid>& interactive) {
    static const SharedImage source = std::make_shared<const QImage>(screenshot());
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
    for (const auto& item : renderOrdered(items()))
        renderer.draw(item);
}

// The canvas's whole render of the document from a cold cache: the first frame draws the other
// forty annotations over placeholders and asks for the ten blurs, which render on the shared pool
// at the given quality; the figure ends with the frame that draws them all.
void wholeCanvasRender(benchmark::State& state, const QSet<QUuid>& interactive) {
    for (auto _ : state) {
        BlurCacheManager cache;
        renderAll(&cache, interactive);
        while (cache.entryCount() < 10)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        renderAll(&cache, interactive);
    }
}

// While a blur is dragged or resized (every blur marked interactive).
void BM_WholeRenderInteractive(benchmark::State& state) {
    wholeCanvasRender(state, blurIds());
}
// At rest.
void BM_WholeRenderSettled(benchmark::State& state) {
    wholeCanvasRender(state, {});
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

// The exporter's path: no cache, every blur at export quality on the calling thread.
void BM_ExportRender(benchmark::State& state) {
    for (auto _ : state)
        renderAll(nullptr, {});
}

// The floor: the renderer's ten blurs (each region's crop with its margin of twice the adaptive
// radius, blurred at that radius as sigma) done with plain cv::GaussianBlur at full resolution,
// serially, keeping the part over the region.
void BM_PlainOpenCVGaussian(benchmark::State& state) {
    const QImage& source = screenshot();
    const cv::Mat mat(source.height(), source.width(), CV_8UC4, const_cast<uchar*>(source.constBits()),
                      size_t(source.bytesPerLine()));
    const double base = AnnotationProperties::effectStrength(BlurType::gaussian, 10);
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            const QRectF r = blurRect(i);
            // Regions are in y-up points over a 1:1 bitmap.
            const QRect pixels(int(r.x()), int(height - r.bottom()), int(r.width()), int(r.height()));
            const double sigma = BlurEffectRenderer::effectiveGaussianRadiusPixels(base, 1, pixels.size());
            const int margin = int(std::ceil(2 * sigma));
            const QRect crop =
                pixels.adjusted(-margin, -margin, margin, margin).intersected(QRect(0, 0, width, height));
            cv::Mat work = mat(cv::Rect(crop.x(), crop.y(), crop.width(), crop.height())).clone();
            cv::GaussianBlur(work, work, cv::Size(0, 0), sigma, 0, cv::BORDER_REPLICATE);
            cv::Mat region =
                work(cv::Rect(pixels.x() - crop.x(), pixels.y() - crop.y(), pixels.width(), pixels.height()))
                    .clone();
            benchmark::DoNotOptimize(region.data);
        }
    }
}

} // namespace

BENCHMARK(BM_WholeRenderInteractive)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WholeRenderSettled)->Unit(benchmark::kMillisecond)->UseRealTime();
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

/*
 * Keeps the preview's background picture and its blurred copy in step with the style. A style
 * change either starts a load or drops both pictures; the load's completion stores the picture
 * and, for the blurred style, hands it to a worker thread whose result arrives as a second update.
 * Each change raises `m_request`, and both completions compare the number they captured with it,
 * so a slow result cannot replace a newer one. The loader and the blur come in as functions, with
 * standard ones built from the process-wide services.
 */
#include "Features/VideoEditor/Document/VideoEditorBackgroundImages.h"

#include "Platform/Foundation/WhenFinished.h"
#include "Platform/ImageFilters/ImageFilters.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Wallpaper/SystemWallpaperManager.h"

#include <QPointer>
#include <QtConcurrentRun>

namespace {

QString describe(const BackgroundStyle& style) {
    if (const auto* g = style.as<BackgroundStyle::Gradient>())
        return QStringLiteral("gradient(%1)").arg(toRaw(g->preset));
    if (const auto* w = style.as<BackgroundStyle::Wallpaper>())
        return QStringLiteral("wallpaper(%1)").arg(w->url.toString());
    if (const auto* b = style.as<BackgroundStyle::Blurred>())
        return QStringLiteral("blurred(%1)").arg(b->url.toString());
    if (const auto* c = style.as<BackgroundStyle::SolidColor>())
        return QStringLiteral("solidColor(%1)").arg(c->color.name(QColor::HexArgb));
    return QStringLiteral("none");
}

} // namespace

VideoEditorBackgroundImages::VideoEditorBackgroundImages(Dependencies deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)) {}

VideoEditorBackgroundImages::Dependencies VideoEditorBackgroundImages::standardDependencies() {
    return {[](const QUrl& url, ImageCompletion done) {
                SystemWallpaperManager::shared().loadPreviewImage(url, std::move(done));
            },
            [](const QImage& image, double radius) -> std::optional<QImage> {
                // The filter works in place, so it gets its own copy and the caller's picture
                // stays as it was.
                QImage copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
                // The edge repeats as the export's blur repeats it: no dark or see-through rim in
                // the preview that the movie does not have.
                if (!ImageFilters::shared().gaussianBlur(copy, radius, 0, ImageFilters::Border::replicate))
                    return std::nullopt;
                return copy;
            }};
}

void VideoEditorBackgroundImages::styleChanged(const BackgroundStyle& style) {
    logDebug(DiagnosticLogCategory::editor, QStringLiteral("Background style changed"),
             LogContext{{QStringLiteral("style"), describe(style)}});
    if (const auto url = style.blurredEffectImageURL()) {
        // The URL is also given for styles other than Blurred, so the blur is asked for by the
        // style's type and not by the URL being there.
        load(*url, style.as<BackgroundStyle::Blurred>() != nullptr);
        return;
    }
    // Raising the number here too makes a load or blur still under way drop its result, which
    // would otherwise bring a picture back under a style that has none.
    ++m_request;
    const bool had = m_backgroundImage || m_blurredImage;
    m_backgroundImage.reset();
    m_blurredImage.reset();
    if (had)
        Q_EMIT imagesChanged();
}

void VideoEditorBackgroundImages::load(const QUrl& url, bool blurred) {
    const quint64 request = ++m_request;
    QPointer<VideoEditorBackgroundImages> self(this);
    m_deps.loadPreviewImage(url, [self, request, blurred, url](std::optional<QImage> image) {
        if (!self || request != self->m_request)
            return;
        if (!image || image->isNull()) {
            logWarning(DiagnosticLogCategory::editor, QStringLiteral("Background picture could not be read"),
                       LogContext{{QStringLiteral("file"), url.fileName()}});
            // A null image becomes no image, so readers of the accessors need to test the optional
            // alone.
            image.reset();
        }
        self->m_backgroundImage = image;
        if (!blurred || !image) {
            self->m_blurredImage.reset();
            Q_EMIT self->imagesChanged();
            return;
        }
        // The sharp picture is announced before the blur starts, so the preview need not wait for
        // it; a second signal follows when the blur is done.
        Q_EMIT self->imagesChanged();
        // The function and the image are copied into the task, so the worker does not reach into
        // this object.
        whenFinished(QtConcurrent::run(self->m_deps.blur, *image, WallpaperQualityConfig::blurRadius), self,
                     [self, request](const std::optional<QImage>& blurredImage) {
                         if (request != self->m_request)
                             return;
                         self->m_blurredImage = blurredImage;
                         Q_EMIT self->imagesChanged();
                     });
    });
}

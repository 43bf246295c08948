#pragma once

#include "Shared/Models/BackgroundStyle.h"

#include <QImage>
#include <QObject>
#include <QUrl>
#include <functional>
#include <optional>

// The pictures a document's background canvas shows in the preview, kept in step with its style:
// a wallpaper style's picture, and for the blurred style a blurred copy too (made off the main
// thread). Only the latest request is applied; a style without a picture drops both at once.
class VideoEditorBackgroundImages : public QObject {
    Q_OBJECT

public:
    using ImageCompletion = std::function<void(std::optional<QImage>)>;
    struct Dependencies {
        // The wallpaper service's preview picture (at most 2048 pixels a side), delivered on the main thread.
        std::function<void(const QUrl&, ImageCompletion)> loadPreviewImage;
        // A Gaussian blur of the radius whose edges fade into the transparent area around the picture.
        std::function<std::optional<QImage>(const QImage&, double radius)> blur;
    };

    explicit VideoEditorBackgroundImages(Dependencies deps, QObject* parent = nullptr);
    // The wallpaper service and the image filters of the process.
    static Dependencies standardDependencies();

    void styleChanged(const BackgroundStyle& style);
    const std::optional<QImage>& backgroundImage() const { return m_backgroundImage; }
    const std::optional<QImage>& blurredImage() const { return m_blurredImage; }

Q_SIGNALS:
    void imagesChanged();

private:
    void load(const QUrl& url, bool blurred);

    Dependencies m_deps;
    std::optional<QImage> m_backgroundImage, m_blurredImage;
    quint64 m_request = 0; // the latest request; older results are dropped
};

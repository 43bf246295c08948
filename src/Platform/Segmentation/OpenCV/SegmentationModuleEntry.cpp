/*
 * Chooses the process's segmenter on the first request and hands out the same one from then on.
 */
#include "Platform/Segmentation/SegmentationModule.h"
#include "SaliencyGrabCutSegmenter.h"
#include "SalientObjectModelSegmenter.h"

#include <QStandardPaths>

namespace {

QString installedModelPath() {
    // The environment variable wins over an installed file, and its path is not checked here.
    const QByteArray configured = qgetenv("ZR_SALIENT_OBJECT_MODEL");
    if (!configured.isEmpty())
        return QString::fromLocal8Bit(configured);
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                  QStringLiteral("zurivedizoduvu/models/salient-object.onnx"));
}

} // namespace

extern "C" __attribute__((visibility("default"))) ForegroundSegmenter* zrForegroundSegmenter() {
    // Built once, even when threads race. An empty path or a failed load both end at GrabCut.
    static const std::unique_ptr<ForegroundSegmenter> segmenter =
        []() -> std::unique_ptr<ForegroundSegmenter> {
        const QString path = installedModelPath();
        if (!path.isEmpty())
            if (auto model = SalientObjectModelSegmenter::load(path))
                return model;
        return std::make_unique<SaliencyGrabCutSegmenter>();
    }();
    return segmenter.get();
}

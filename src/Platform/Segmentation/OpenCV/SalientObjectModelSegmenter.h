#pragma once

#include "Platform/Segmentation/ForegroundSegmenter.h"

#include <memory>
#include <mutex>

// Runs a salient-object segmentation network in ONNX form (the U²-Net family: one RGB input of
// 320 × 320 normalised with the ImageNet mean and deviation, a saliency map as first output)
// through OpenCV's dnn module.
class SalientObjectModelSegmenter final : public ForegroundSegmenter {
public:
    static inline const QString engineName = QStringLiteral("salient-object-model");
    static constexpr int inputSize = 320;

    // Loads the network; nothing when the file is missing or cannot be read as a network.
    static std::unique_ptr<SalientObjectModelSegmenter> load(const QString& modelPath,
                                                             QString* error = nullptr);
    ~SalientObjectModelSegmenter() override;

    std::expected<ForegroundMask, ForegroundSegmenterError>
    foregroundMask(const QImage& image, const std::atomic_bool* cancel = nullptr) override;

private:
    struct Network;
    explicit SalientObjectModelSegmenter(std::unique_ptr<Network> network);
    std::unique_ptr<Network> m_network;
    std::mutex m_mutex; // one forward pass at a time: a network is not reentrant
};

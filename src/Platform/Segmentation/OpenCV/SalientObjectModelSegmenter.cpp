/*
 * Loads an ONNX network once and runs it on images. An image is squeezed to the network's square
 * input without keeping its proportions, normalised and passed forward; the answer is stretched to
 * 0…255 and scaled back to the image's size, which undoes the squeeze. Only the forward pass is
 * under the lock, so threads prepare their input and finish their masks side by side. The mask
 * keeps its soft values and is not cut to black and white.
 */
#include "SalientObjectModelSegmenter.h"

#include "ForegroundMaskInstances.h"
#include "ImageMatConversion.h"

#include <QFileInfo>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

// Defined here so that the header needs no OpenCV type.
struct SalientObjectModelSegmenter::Network {
    cv::dnn::Net net;
};

SalientObjectModelSegmenter::SalientObjectModelSegmenter(std::unique_ptr<Network> network)
    : m_network(std::move(network)) {}

// The destructor stands here because deleting the network needs its complete type.
SalientObjectModelSegmenter::~SalientObjectModelSegmenter() = default;

std::unique_ptr<SalientObjectModelSegmenter> SalientObjectModelSegmenter::load(const QString& modelPath,
                                                                               QString* error) {
    if (!QFileInfo(modelPath).isFile()) {
        if (error)
            *error = QStringLiteral("no model file at %1").arg(modelPath);
        return nullptr;
    }
    try {
        auto network = std::make_unique<Network>();
        network->net = cv::dnn::readNetFromONNX(modelPath.toStdString());
        if (network->net.empty()) {
            if (error)
                *error = QStringLiteral("the model file holds no network");
            return nullptr;
        }
        network->net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
        network->net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
        // The constructor is private, out of reach of std::make_unique.
        return std::unique_ptr<SalientObjectModelSegmenter>(
            new SalientObjectModelSegmenter(std::move(network)));
    } catch (const cv::Exception& e) {
        if (error)
            *error = QString::fromStdString(e.what());
        return nullptr;
    }
}

std::expected<ForegroundMask, ForegroundSegmenterError>
SalientObjectModelSegmenter::foregroundMask(const QImage& image, const std::atomic_bool* cancel) {
    if (image.isNull())
        return std::unexpected(
            ForegroundSegmenterError{ForegroundSegmenterError::Code::failed, QStringLiteral("empty image")});
    try {
        const cv::Mat bgr = ImageMatConversion::bgr(image);
        cv::Mat input;
        cv::resize(bgr, input, cv::Size(inputSize, inputSize), 0, 0, cv::INTER_AREA);
        cv::cvtColor(input, input, cv::COLOR_BGR2RGB);
        // The network was trained on images divided by their brightest value, then normalised
        // with the ImageNet statistics.
        double brightest = 0;
        // Seen as one channel, so that one maximum covers all three colours. With a brightest
        // value of 200, a value of 100 becomes 0.5; the floor keeps a black image from a division
        // by zero.
        cv::minMaxLoc(input.reshape(1), nullptr, &brightest);
        input.convertTo(input, CV_32FC3, 1.0 / std::max(1e-6, brightest));
        // These numbers are in R, G, B order, which is why the channels were swapped above.
        cv::subtract(input, cv::Scalar(0.485, 0.456, 0.406), input);
        cv::divide(input, cv::Scalar(0.229, 0.224, 0.225), input);
        const cv::Mat blob = cv::dnn::blobFromImage(input);
        // The last look at the flag: a forward pass that has begun runs to its end.
        if (cancel && cancel->load())
            return std::unexpected(ForegroundSegmenterError{ForegroundSegmenterError::Code::cancelled,
                                                            QStringLiteral("cancelled")});
        cv::Mat output;
        {
            std::lock_guard lock(m_mutex);
            m_network->net.setInput(blob);
            // The clone has its own memory, so another thread's pass cannot change it once the
            // lock is gone.
            output = m_network->net.forward().clone();
        }
        if (output.total() != size_t(inputSize) * inputSize)
            return std::unexpected(
                ForegroundSegmenterError{ForegroundSegmenterError::Code::failed,
                                         QStringLiteral("the model answered %1 values, not a %2 × %2 map")
                                             .arg(output.total())
                                             .arg(inputSize)});
        // A view of the output's values without a copy; 320 × 320 of them were checked just above.
        cv::Mat map(inputSize, inputSize, CV_32F, output.ptr<float>());
        double low = 0, high = 0;
        cv::minMaxLoc(map, &low, &high);
        ForegroundMask result;
        result.engine = engineName;
        // With low 0.2 and high 0.7 the factor is 510 and the offset -102: 0.2 becomes 0 and 0.7
        // becomes 255.
        cv::Mat map8;
        // Stretched to the full range as the network's authors do; a flat map has no subject.
        if (high - low < 1e-6)
            map8 = cv::Mat::zeros(inputSize, inputSize, CV_8U);
        else
            map.convertTo(map8, CV_8U, 255.0 / (high - low), -255.0 * low / (high - low));
        cv::Mat full;
        cv::resize(map8, full, bgr.size(), 0, 0, cv::INTER_LINEAR);
        result.instanceCount = ForegroundMaskInstances::count(full);
        // Faint remains too small to count are wiped, so that no instances goes with an empty
        // mask.
        if (result.instanceCount == 0)
            full.setTo(0);
        result.mask = ImageMatConversion::grayscale(full);
        return result;
    } catch (const cv::Exception& e) {
        return std::unexpected(ForegroundSegmenterError{ForegroundSegmenterError::Code::failed,
                                                        QString::fromStdString(e.what())});
    }
}

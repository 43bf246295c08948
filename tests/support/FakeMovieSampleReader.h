#pragma once

#include "Platform/Media/MovieSampleReader.h"

#include <functional>
#include <memory>
#include <vector>

// A movie of scripted samples. Sample i renders as a solid colour that encodes i, so a test can
// tell from a GIF frame which sample it shows.
class FakeMovieSampleReader final : public MovieSampleReader {
public:
    struct Sample {
        double seconds = 0;
        bool hasImage = true;
    };

    FakeMovieSampleReader(MovieTrackInfo info, std::vector<Sample> samples)
        : m_info(info), m_samples(std::move(samples)) {}

    // Samples 1/fps apart for `seconds`, each with a picture.
    static std::vector<Sample> evenly(double seconds, int fps) {
        std::vector<Sample> samples;
        for (int i = 0; i < int(seconds * fps + 0.5); ++i)
            samples.push_back({double(i) / fps, true});
        return samples;
    }

    static QColor colourOf(int sample) {
        return QColor::fromHsv((sample * 37) % 360, 255, 90 + (sample * 53) % 160);
    }

    std::function<void(int)> onRead; // called with each sample's position before it is read
    std::optional<int> failAt;       // reading this position fails
    std::shared_ptr<int> renders = std::make_shared<int>(0); // outlives the reader, which the job owns

    MovieTrackInfo trackInfo() const override { return m_info; }
    std::expected<bool, MediaError> readNextSample() override {
        ++m_position;
        if (onRead)
            onRead(m_position);
        if (failAt && *failAt == m_position)
            return std::unexpected(MediaError{QStringLiteral("Cannot read the movie: broken packet"), -1});
        return m_position < int(m_samples.size());
    }
    bool sampleHasImage() const override { return m_samples[size_t(m_position)].hasImage; }
    double samplePresentationSeconds() const override { return m_samples[size_t(m_position)].seconds; }
    void holdSample() override { m_held = m_position; }
    std::expected<QImage, MediaError> renderHeldSample(const QSize& size) override {
        if (m_held < 0)
            return std::unexpected(MediaError{QStringLiteral("nothing held"), -1});
        ++*renders;
        QImage image(size, QImage::Format_RGB32);
        image.fill(colourOf(m_held));
        return image;
    }

private:
    MovieTrackInfo m_info;
    std::vector<Sample> m_samples;
    int m_position = -1;
    int m_held = -1;
};

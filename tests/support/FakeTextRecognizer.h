#pragma once

#include "Platform/TextRecognition/TextRecognizer.h"

#include <QMutex>
#include <functional>
#include <vector>

// A text recognizer that answers from a script and records every call.
class FakeTextRecognizer final : public TextRecognizer {
public:
    struct Call {
        QImage image;
        TextRecognitionConfiguration configuration;
    };
    using Result = std::expected<QList<RecognizedTextObservation>, TextRecognizerError>;
    using Handler = std::function<Result(const Call&)>;

    explicit FakeTextRecognizer(Handler handler = {}) : m_handler(std::move(handler)) {}
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    Result recognize(const QImage& image, const TextRecognitionConfiguration& configuration,
                     const std::atomic_bool* cancel = nullptr,
                     TextRecognitionReport* report = nullptr) override {
        Call call{image, configuration};
        {
            QMutexLocker lock(&m_mutex);
            m_calls.push_back(call);
        }
        if (cancel && cancel->load())
            return std::unexpected(TextRecognizerError{TextRecognizerError::Code::cancelled, {}});
        Result result = m_handler ? m_handler(call) : Result{};
        // An image the handler reads nothing from is blank only when a test says so.
        if (report)
            report->foundTextBlocks = !(m_blankWhenEmpty && result && result->isEmpty());
        return result;
    }

    // Empty answers stand for images where the layout analysis found no text block.
    void setBlankWhenEmpty(bool blank) { m_blankWhenEmpty = blank; }

    std::vector<Call> calls() const {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

    // One line with one reading.
    static RecognizedTextObservation line(const QString& text, float confidence,
                                          QRectF box = QRectF(0.1, 0.5, 0.5, 0.05)) {
        return RecognizedTextObservation{{RecognizedTextCandidate{text, confidence}}, box};
    }

    // One line whose characters (spaces excepted) share its box evenly, each code unit one cell.
    static RecognizedTextObservation locatedLine(const QString& text, float confidence, QRectF box) {
        RecognizedTextObservation observation = line(text, confidence, box);
        const double cell = box.width() / std::max<qsizetype>(text.size(), 1);
        for (qsizetype i = 0; i < text.size(); ++i)
            if (!text[i].isSpace())
                observation.candidates[0].symbols.append(
                    {i, 1, QRectF(box.left() + i * cell, box.top(), cell, box.height())});
        return observation;
    }

private:
    Handler m_handler;
    bool m_blankWhenEmpty = false;
    mutable QMutex m_mutex;
    std::vector<Call> m_calls;
};

// A barcode reader that answers with fixed observations.
#include "Platform/Barcode/BarcodeReader.h"

class FakeBarcodeReader final : public BarcodeReader {
public:
    std::expected<QList<BarcodeObservation>, BarcodeReaderError> answer;
    std::expected<QList<BarcodeObservation>, BarcodeReaderError> detectQRCodes(const QImage&) override {
        return answer;
    }
};

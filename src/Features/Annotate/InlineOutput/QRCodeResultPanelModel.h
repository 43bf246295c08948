#pragma once

#include "CaptureOutputRecognition.h"

#include <QCoroTask>
#include <QImage>
#include <QObject>

// The state of one QR code panel: reading, the decoded codes in the service's order, or nothing.
class QRCodeResultPanelModel : public QObject {
    Q_OBJECT
public:
    struct Phase {
        enum class Kind { reading, decoded, notFound };
        Kind kind = Kind::reading;
        QList<QRCodeDetection> detections; // decoded: never empty
        bool operator==(const Phase&) const = default;
    };

    explicit QRCodeResultPanelModel(CaptureOutputRecognition recognition = {}, QObject* parent = nullptr);

    const Phase& phase() const { return m_phase; }
    // Never fails; a detection error shows as nothing found.
    QCoro::Task<void> detect(QImage image);

Q_SIGNALS:
    void phaseChanged();

private:
    CaptureOutputRecognition m_recognition;
    Phase m_phase;
};

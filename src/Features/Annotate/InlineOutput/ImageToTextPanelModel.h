#pragma once

#include "CaptureOutputRecognition.h"
#include "SelectableTextViewController.h"

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QObject>
#include <QUrl>

// The state of one Image to Text panel: recognizing, then the text with its links, nothing
// found, or the failure's message. One model per panel, so a late result changes only its own.
class ImageToTextPanelModel : public QObject {
    Q_OBJECT
public:
    struct Phase {
        enum class Kind { recognizing, recognized, noText, failed };
        Kind kind = Kind::recognizing;
        QString text; // recognized: trimmed; failed: the message
        QList<QUrl> links;
        bool operator==(const Phase&) const = default;
    };

    explicit ImageToTextPanelModel(CaptureOutputRecognition recognition = {}, QObject* parent = nullptr);

    const Phase& phase() const { return m_phase; }
    SelectableTextViewController& textViewController() { return m_textViewController; }

    void apply(const QString& text, const QList<QUrl>& links);
    // Never fails: every outcome ends in a phase.
    QCoro::Task<void> recognize(QImage image);
    void copyText();
    void selectAllText();

Q_SIGNALS:
    void phaseChanged();

private:
    void setPhase(Phase phase);

    CaptureOutputRecognition m_recognition;
    Phase m_phase;
    SelectableTextViewController m_textViewController;
};

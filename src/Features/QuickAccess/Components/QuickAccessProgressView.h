#pragma once

#include "Shared/Models/QuickAccessItem.h"

#include <QFont>
#include <QPainterPath>
#include <QStringList>
#include <QWidget>

class QVariantAnimation;

// The veil over a card while work on its capture runs: a spinning arc for unknown progress, a
// ring that fills clockwise from 12 o'clock with its percentage, a green tick when done, a red
// cross when failed. It draws what it is given and changes nothing else.
class QuickAccessProgressView : public QWidget {
    Q_OBJECT
public:
    QuickAccessProgressView(double ringSize, double lineWidth, QWidget* parent = nullptr);
    ~QuickAccessProgressView() override;

    void setState(const QuickAccessProcessingState& state);
    // The reason shown under the cross of a failed state, so that the card says why; empty: none.
    // It wraps whole, a long host name included: the cross and the type shrink to make room.
    void setFailureReason(const QString& reason);
    const QString& failureReason() const { return m_failureReason; }
    // The reason's lines as the failed state paints them at the current size.
    QStringList paintedFailureLines() const;
    const QuickAccessProcessingState& state() const { return m_state; }
    void setReduceMotion(bool reduceMotion);
    // The fraction the ring draws now; it follows a new fraction with a 0.2 s ease-out.
    double displayedProgress() const { return m_displayed; }
    double spinnerRotation() const { return m_rotation; }

    // The whole percent shown for a fraction: 0 at or below 0 (and for NaN), truncated, at most 100.
    static int percentage(double fraction);
    // The tick of the success disc in `rect`, `progress` of it drawn.
    static QPainterPath checkmarkPath(const QRectF& rect, double progress = 1);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct FailureLayout {
        QRectF ring;
        QFont font;
        QStringList lines;
        double top = 0; // of the first line
    };
    FailureLayout failureLayout() const;
    void updateSpinner();

    double m_ringSize;
    double m_lineWidth;
    QuickAccessProcessingState m_state;
    QString m_failureReason;
    bool m_reduceMotion = false;
    double m_displayed = 0;
    double m_rotation = 0;
    QVariantAnimation* m_progressAnimation;
    QVariantAnimation* m_spinner;
};

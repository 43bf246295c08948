#pragma once

#include <QEasingCurve>
#include <QPointer>
#include <QProgressBar>

class QVariantAnimation;

// The thin line under an editor's bottom bar that shows a running cloud upload. It keeps its
// height while hidden, so the bar never moves when an upload starts or ends.
class UploadProgressLine : public QProgressBar {
    Q_OBJECT
public:
    explicit UploadProgressLine(int height, QWidget* parent = nullptr);

    // 0 to 1, animated over `durationMs` along `curve` (at once for 0 ms).
    void animateTo(double progress, int durationMs, const QEasingCurve& curve = QEasingCurve::OutCubic);

private:
    QPointer<QVariantAnimation> m_animation;
};

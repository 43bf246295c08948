#include "CaptureOutputStatusView.h"

#include "Shared/Styles/DesignTokens.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QHideEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// An indeterminate ring that turns while it is shown.
class Spinner : public QWidget {
public:
    Spinner(QColor color, QWidget* parent) : QWidget(parent), m_color(color) {
        setFixedSize(16, 16);
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor track = m_color;
        track.setAlphaF(0.25f);
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        p.setPen(QPen(track, 2));
        p.drawEllipse(r);
        p.setPen(QPen(m_color, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(r, -m_angle * 16, 100 * 16);
    }

private:
    QColor m_color;
    QTimer m_timer;
    int m_angle = 0;
};

} // namespace

CaptureOutputStatusView::CaptureOutputStatusView(const QString& message, bool showsSpinner,
                                                 ColorScheme scheme, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addStretch(1);
    const QColor secondary = QuorScreenshotTheme::secondaryText(scheme);
    if (showsSpinner) {
        m_spinner = new Spinner(secondary, this);
        layout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    }
    m_label = new QLabel(message, this);
    m_label->setFont(Typography::systemFont(13));
    m_label->setAlignment(Qt::AlignHCenter);
    m_label->setWordWrap(true);
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, secondary);
    m_label->setPalette(pal);
    layout->addWidget(m_label);
    layout->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QString CaptureOutputStatusView::message() const {
    return m_label->text();
}

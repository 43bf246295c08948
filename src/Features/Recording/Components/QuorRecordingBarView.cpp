/*
 * Shows a running recording as a strip of controls and passes its clicks on. The recorder's
 * figures arrive through setRecorderState(), while the toolbar state, the annotation state and the
 * level meter announce changes by signal; all of them end in refresh(), which sets the controls
 * from the current values. Pause and stop leave through the Actions callbacks, and the pen writes
 * into the annotation state. Each refresh() also queues reportPenLayout(), which reports the pen's
 * position when it has moved. The states and the meter are borrowed and have to outlive the bar.
 */
#include "QuorRecordingBarView.h"

#include "Features/Recording/Models/RecordingAnnotationState.h"
#include "Features/Recording/Models/RecordingLimits.h"
#include "Features/Recording/Models/RecordingToolbarState.h"
#include "Platform/Symbols/SymbolImage.h"
#include "QuorControls.h"
#include "Services/Capture/Recording/RecordingAudioLevelMeter.h"
#include "Shared/Localization/Texts/QuorRecord.h"
#include "Shared/Localization/Texts/RecordingToolbar.h"
#include "Shared/Styles/QuorPanelChrome.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>

namespace T = QuorScreenshotTheme;

namespace {

// Six dots as a drag handle. It handles no mouse events itself; isBackground() counts it as a
// place to drag from.
class DraggerGrip : public QWidget {
public:
    DraggerGrip(ColorScheme scheme, QWidget* parent) : QWidget(parent), m_scheme(scheme) {
        setFixedSize(20, 32);
        setToolTip(L10n::QuorRecord::dragToMove());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(T::secondaryText(m_scheme));
        // Two dots of 3 with a gap of 3 make 9 across, three dots with two gaps make 15 down. In
        // the 20 by 32 widget the first dot therefore starts at 5.5 and 8.5, and the step of 6
        // below is one dot plus one gap.
        const double w = 2 * 3 + 3, h = 3 * 3 + 2 * 3;
        const double x0 = (width() - w) / 2, y0 = (height() - h) / 2;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 2; ++col)
                p.drawEllipse(QRectF(x0 + col * 6, y0 + row * 6, 3, 3));
    }

private:
    ColorScheme m_scheme;
};

// The time against the limit, each digit in a cell of one width so the text never jitters.
class TimeText : public QWidget {
public:
    // The widest of the ten digits, rounded up, becomes the cell for every digit. It is measured
    // once here, so m_font must not change afterwards.
    TimeText(ColorScheme scheme, QWidget* parent) : QWidget(parent), m_scheme(scheme) {
        m_font.setPixelSize(14);
        const QFontMetricsF m(m_font);
        double digit = 0;
        for (char c = '0'; c <= '9'; ++c)
            digit = std::max(digit, m.horizontalAdvance(QLatin1Char(c)));
        m_digitWidth = std::ceil(digit);
        setFixedHeight(32);
    }
    // Width depends on how many digits there are, not on which ones. With digit cells of 9 and a
    // colon of 4, "12:34" and "11:11" both need 40 plus 12 of padding; only a longer or shorter
    // text moves the neighbours in the bar.
    void setText(const QString& text, bool paused) {
        m_text = text;
        m_paused = paused;
        const QFontMetricsF m(m_font);
        double w = 0;
        for (QChar c : text)
            w += c.isDigit() ? m_digitWidth : m.horizontalAdvance(c);
        setFixedWidth(int(std::ceil(w)) + 12);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(m_font);
        p.setPen(m_paused ? T::secondaryText(m_scheme) : T::icon(m_scheme));
        const QFontMetricsF m(m_font);
        // Half of the 12 that setText() adds to the width, so the text has equal room on both
        // sides.
        double x = 6;
        // Centres the span from ascent to descent. At height 32 with an ascent of 13 and a descent
        // of 3, the baseline is 21 and the text reaches from 8 to 24.
        const double baseline = (height() + m.ascent() - m.descent()) / 2;
        for (QChar c : m_text) {
            const double cell = c.isDigit() ? m_digitWidth : m.horizontalAdvance(c);
            // A narrow digit is centred in its cell; for other characters the cell is their own
            // advance, so the shift is zero.
            p.drawText(QPointF(x + (cell - m.horizontalAdvance(c)) / 2, baseline), QString(c));
            x += cell;
        }
    }

private:
    ColorScheme m_scheme;
    QFont m_font;
    double m_digitWidth = 8;
    QString m_text;
    bool m_paused = false;
};

class MicrophoneLevel : public QWidget {
public:
    MicrophoneLevel(ColorScheme scheme, QWidget* parent) : QWidget(parent), m_scheme(scheme) {
        setFixedHeight(32);
        // Icon, a gap of 2, four bars of 3 and three gaps of 2. The count of four is written out
        // here, so it has to follow barThresholds if that array changes size.
        setFixedWidth(int(SymbolImage::sideForFontSize(12)) + 2 + 4 * 3 + 3 * 2);
    }
    void setLevel(float level, bool active) {
        m_level = level;
        m_active = active;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double side = SymbolImage::sideForFontSize(12);
        p.drawImage(QRectF(0, (height() - side) / 2, side, side),
                    SymbolImage::image(u"mic", side, T::secondaryText(m_scheme), devicePixelRatioF()));
        double x = side + 2;
        p.setPen(Qt::NoPen);
        for (size_t i = 0; i < QuorRecordingBarView::barThresholds.size(); ++i) {
            // The bars grow from 6 to 9, 12 and 15, each centred on the bar's middle line.
            const double h = 3.0 * double(i) + 6;
            // A bar lights once the level reaches its threshold: 0.3 passes 0.05 and 0.25 and
            // lights two. When inactive, all four stay unlit whatever the level.
            const bool lit = m_active && m_level >= QuorRecordingBarView::barThresholds[i];
            p.setBrush(lit ? T::brandBlue : T::divider(m_scheme));
            p.drawRoundedRect(QRectF(x, (height() - h) / 2, 3, h), 1, 1);
            x += 3 + 2;
        }
    }

private:
    ColorScheme m_scheme;
    float m_level = 0;
    bool m_active = false;
};

} // namespace

// The meter may be null; the level is then taken as 0. Both states are used without a check, being
// references.
QuorRecordingBarView::QuorRecordingBarView(RecordingToolbarState& state, RecordingAnnotationState& annotation,
                                           RecordingAudioLevelMeter* meter, ColorScheme scheme,
                                           Actions actions, QWidget* parent)
    : QWidget(parent), m_state(state), m_annotation(annotation), m_meter(meter), m_scheme(scheme),
      m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("QuorRecordingBarView"));
    setAccessibleName(L10n::RecordingToolbar::statusBarAccessibility());
    setFixedHeight(barHeight);
    quorPanelChrome(this, T::panelCornerRadius, scheme);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(4);
    m_grip = new DraggerGrip(scheme, this);
    row->addWidget(m_grip);
    m_pause = new QuorBarIconButton(scheme, this);
    connect(m_pause, &QAbstractButton::clicked, this, [this] {
        if (m_actions.togglePause)
            m_actions.togglePause();
    });
    row->addWidget(m_pause);
    m_time = new TimeText(scheme, this);
    row->addWidget(m_time);
    m_level = new MicrophoneLevel(scheme, this);
    row->addWidget(m_level);
    row->addSpacing(4);
    m_pen = new QuorBarIconButton(scheme, this);
    connect(m_pen, &QAbstractButton::clicked, this,
            [this] { m_annotation.setAnnotationEnabled(!m_annotation.isAnnotationEnabled()); });
    row->addWidget(m_pen);
    row->addSpacing(4);
    m_stop = new QuorFilledButton(L10n::RecordingToolbar::stop(), T::danger, 28, 13, this);
    // The width is fixed from the title's size hint at this point, so the busy state set later
    // does not make the bar jump.
    m_stop->setFixedWidth(m_stop->sizeHint().width());
    connect(m_stop, &QAbstractButton::clicked, this, [this] {
        if (m_actions.stop)
            m_actions.stop();
    });
    row->addWidget(m_stop);

    connect(&m_state, &RecordingToolbarState::changed, this, &QuorRecordingBarView::refresh);
    connect(&m_annotation, &RecordingAnnotationState::changed, this, &QuorRecordingBarView::refresh);
    // Every level change runs the whole of refresh(), so work added there is repeated as often as
    // the meter reports.
    if (m_meter)
        connect(m_meter, &RecordingAudioLevelMeter::levelChanged, this, &QuorRecordingBarView::refresh);
    refresh();
}

// All three values are stored before the single refresh(), so the bar does not show a new time
// beside an old state.
void QuorRecordingBarView::setRecorderState(RecordingState state, int elapsedSeconds,
                                            const QString& formattedDuration) {
    m_recorderState = state;
    m_elapsed = elapsedSeconds;
    m_duration = formattedDuration;
    refresh();
}

// Worked out on each call from the current output mode, so a change of format shows up at the next
// refresh() with no cached text to renew.
QString QuorRecordingBarView::timeText() const {
    return RecordingLimits::barTimeText(m_elapsed, m_state.outputMode());
}

// Sets the controls from the stored recorder values, both states and the meter. While the
// recording is being stopped, pause, pen and stop are all disabled, and the stop button alone
// shows that work is going on.
void QuorRecordingBarView::refresh() {
    const bool paused = m_recorderState == RecordingState::paused;
    const bool stopping = m_state.isStopping();
    m_pause->setSymbol(paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"), false,
                       paused ? L10n::RecordingToolbar::resumeRecording()
                              : L10n::RecordingToolbar::pauseRecording());
    m_pause->setEnabled(!stopping);
    static_cast<TimeText*>(m_time)->setText(timeText(), paused);
    m_time->setAccessibleName(paused ? L10n::RecordingToolbar::recordingPaused()
                                     : L10n::RecordingToolbar::recordingInProgress());
    m_time->setAccessibleDescription(m_duration);
    // Hiding the level takes it out of the layout, so the pen and stop button move left and the
    // bar gets narrower.
    m_level->setVisible(m_state.recordsMicrophone());
    // The level counts as active only in the recording state, so the bars go dark on pause even if
    // the meter still holds a value.
    static_cast<MicrophoneLevel*>(m_level)->setLevel(m_meter ? m_meter->level() : 0,
                                                     m_recorderState == RecordingState::recording);
    const bool pen = m_annotation.isAnnotationEnabled();
    m_pen->setSymbol(
        pen ? QStringLiteral("pencil.tip.crop.circle.fill") : QStringLiteral("pencil.tip.crop.circle"), pen,
        pen ? L10n::RecordingToolbar::disableAnnotations() : L10n::RecordingToolbar::enableAnnotations());
    m_pen->setEnabled(!stopping);
    m_stop->setEnabled(!stopping);
    m_stop->setBusy(stopping);
    m_stop->setToolTip(stopping ? L10n::QuorRecord::savingRecording()
                                : L10n::RecordingToolbar::stopRecordingHint());
    m_stop->setAccessibleName(L10n::RecordingToolbar::stopRecordingAccessibility(m_duration));
    // The time's width and the level's visibility may just have changed, so the bar takes its new
    // preferred width here. The height stays at barHeight.
    adjustSize();
    // After the layout settles, where the pen button now lies.
    QTimer::singleShot(0, this, &QuorRecordingBarView::reportPenLayout);
}

// The pen button is a direct child, so its geometry is already measured from the bar's left edge.
double QuorRecordingBarView::annotateButtonCenterX() const {
    return m_pen->geometry().center().x() + 0.5;
}

// Runs once for each queued refresh(), and the comparison lets through only real moves. The
// starting value of -1 is no centre of a laid out button, so the first position is reported. Exact
// comparison works because each value is a whole number plus 0.5.
void QuorRecordingBarView::reportPenLayout() {
    const double x = annotateButtonCenterX();
    if (x == m_lastReportedPenX)
        return;
    // Stored before the callback runs, so a further report set off by the callback finds the same
    // position and stops.
    m_lastReportedPenX = x;
    if (m_actions.annotateButtonLayout)
        m_actions.annotateButtonLayout(x);
}

// The point is in the bar's own coordinates and should lie inside it, since a point outside has no
// child either. Disabled buttons are still found as children, so pressing one during stopping does
// not drag the window.
bool QuorRecordingBarView::isBackground(const QPoint& p) const {
    QWidget* child = childAt(p);
    return !child || child == m_grip || child == m_time || child == m_level;
}

/*
 * Draws the transport row under the video: current time, step and play buttons, duration, and
 * status chips at the right. Buttons and the Space shortcut act on the playback, whose signals
 * come back to update the labels, the play symbol and the chips. The row's width picks a layout
 * style, and its metrics set fonts, sizes and spacing. After a change of chips or metrics both
 * sides are given equal widths, which keeps the transport centred. An application-wide event
 * filter decides whether Space plays or goes to the focused control.
 */
#include "Features/VideoEditor/Components/VideoControlsView.h"

#include "Features/VideoEditor/Components/TimelineKeys.h"
#include "Features/VideoEditor/Components/ZoomColors.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/VideoEditor.h"
#include "Shared/Styles/DesignTokens.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>

#include <cmath>

namespace {

// The desktop's standard named colours.
const QColor systemGreen(52, 199, 89);
const QColor systemYellow(255, 204, 0);
const QColor systemOrange(255, 149, 0);

QFont monospaced(double size, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(weight);
    return font;
}

// A symbol in a square; the play button draws a white disc behind it.
class TransportButton : public QAbstractButton {
public:
    TransportButton(QString symbol, bool isPlay, QWidget* parent)
        : QAbstractButton(parent), m_isPlay(isPlay) {
        setSymbol(std::move(symbol));
        // Tab reaches it; a click leaves the focus where it was.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }
    void setSymbol(QString symbol) {
        // The symbol is set again on every time change during playback, so an unchanged one
        // returns early and costs no repaint.
        if (symbol == m_symbol)
            return;
        m_symbol = std::move(symbol);
        update();
    }
    QString symbol() const { return m_symbol; }
    // Fractions are cut off for the button's side, so 28.6 gives a 28 pixel square, while the icon
    // size stays fractional until it is painted.
    void setSizes(double side, double iconSize) {
        m_iconSize = iconSize;
        setFixedSize(int(side), int(side));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = PlatformColors::secondary(palette());
        if (m_isPlay) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(rect()));
            // The disc is white whatever the palette, so the symbol on it gets a fixed dark colour
            // in place of the palette's secondary one.
            tint = QColor(0, 0, 0, 230);
        }
        // The pressed state shows in the symbol alone; the play button's disc is already painted
        // by now and stays white.
        if (isDown())
            tint = withOpacity(tint, 0.6);
        const double side = SymbolImage::sideForFontSize(m_iconSize);
        const QPointF c = QRectF(rect()).center();
        SymbolImage::paint(p, QRectF(c.x() - side / 2, c.y() - side / 2, side, side), m_symbol, tint);
    }

private:
    QString m_symbol;
    bool m_isPlay;
    double m_iconSize = 16;
};

// A symbol followed by its text in one colour, on an optional tinted rounded background.
class StatusChip : public QWidget {
public:
    StatusChip(QString symbol, QColor color, bool badge, QWidget* parent)
        : QWidget(parent), m_symbol(std::move(symbol)), m_color(color), m_badge(badge) {}
    void setText(const QString& text) {
        // updateChips() calls this on every time change. Leaving early for the same text avoids a
        // new layout pass and a repaint each time.
        if (text == m_text)
            return;
        m_text = text;
        setAccessibleName(text);
        // The size hint depends on the text, so the layout has to be told to ask for it again.
        updateGeometry();
        update();
    }
    QString text() const { return m_text; }
    void setMetrics(const VideoControlsMetrics& m) {
        // Badges get their own icon size, font and padding. Plain chips use the trim font size for
        // both icon and text, in fixed-pitch digits, and have no padding since they draw no
        // background.
        if (m_badge) {
            m_iconSize = m.badgeIconSize;
            m_font = Typography::systemFont(m.badgeFontSize, QFont::Medium);
            m_padding = QSizeF(m.badgeHorizontalPadding, m.badgeVerticalPadding);
        } else {
            m_iconSize = m.trimFontSize;
            m_font = monospaced(m.trimFontSize, QFont::Normal);
            m_padding = QSizeF(0, 0);
        }
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        // Width is icon, a gap of 4, text and padding on both sides: an icon of 14, text of 30 and
        // padding of 6 give 14 + 4 + 30 + 12 = 60. Rounding up keeps the last character from being
        // cut. paintEvent() uses the same gap, so the two must change together.
        const QFontMetricsF fm(m_font);
        const double w = iconSide() + 4 + fm.horizontalAdvance(m_text) + 2 * m_padding.width();
        const double h = std::max(iconSide(), fm.height()) + 2 * m_padding.height();
        return QSize(int(std::ceil(w)), int(std::ceil(h)));
    }
    // The minimum equals the hint, so a layout doesn't squeeze a chip below what its text needs.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect());
        if (m_badge) {
            p.setPen(Qt::NoPen);
            // Green is recognised by its colour and gets a slightly weaker tint, 0.12 against 0.15
            // for the other badges.
            p.setBrush(withOpacity(m_color, m_color == systemGreen ? 0.12 : 0.15));
            p.drawRoundedRect(r, 4, 4);
        }
        const double side = iconSide();
        double x = m_padding.width();
        SymbolImage::paint(p, QRectF(x, r.center().y() - side / 2, side, side), m_symbol, m_color);
        x += side + 4;
        p.setFont(m_font);
        p.setPen(m_color);
        p.drawText(QRectF(x, 0, r.width() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    double iconSide() const { return SymbolImage::sideForFontSize(m_iconSize); }

    QString m_symbol, m_text;
    QColor m_color;
    bool m_badge;
    double m_iconSize = 11;
    QFont m_font;
    QSizeF m_padding;
};

// Unmodified keys belong to a text field while it has focus.
bool textFieldHasFocus() {
    // With no focused widget this is null; qobject_cast passes null through, so the answer is
    // false.
    QWidget* focus = QApplication::focusWidget();
    return qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
           qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus);
}

// An unchecked cast, valid only for the widgets in m_chips, which the constructor fills with
// StatusChip objects and nothing else.
StatusChip* chip(QWidget* w) {
    return static_cast<StatusChip*>(w);
}

} // namespace

VideoControlsView::VideoControlsView(VideoEditorState& state, QWidget* parent)
    : QWidget(parent), m_state(state) {
    m_row = new QHBoxLayout(this);
    m_left = new QWidget(this);
    m_center = new QWidget(this);
    m_right = new QWidget(this);
    m_row->addWidget(m_left);
    // Only the centre stretches. The sides get fixed widths from balanceSides(), so all spare
    // width goes to the transport.
    m_row->addWidget(m_center, 1);
    m_row->addWidget(m_right);

    m_centerRow = new QHBoxLayout(m_center);
    m_centerRow->setContentsMargins(0, 0, 0, 0);
    m_currentTime = new QLabel(m_center);
    m_currentTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Read out as the time it shows; the description tells which label it is.
    m_currentTime->setObjectName(QStringLiteral("currentTime"));
    m_currentTime->setAccessibleDescription(L10n::VideoEditor::currentTime());
    m_duration = new QLabel(m_center);
    m_duration->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_duration->setObjectName(QStringLiteral("duration"));
    m_duration->setAccessibleDescription(L10n::Common::duration());
    for (QLabel* label : {m_currentTime, m_duration}) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, PlatformColors::secondary());
        label->setPalette(pal);
    }
    m_stepBack = new TransportButton(QStringLiteral("backward.fill"), false, m_center);
    m_stepBack->setObjectName(QStringLiteral("stepBackward"));
    m_stepBack->setAccessibleName(L10n::VideoEditor::stepBackward());
    // Named for what a press does now: Play, or Pause while playing.
    m_playPause = new TransportButton(QStringLiteral("play.fill"), true, m_center);
    m_playPause->setObjectName(QStringLiteral("playPause"));
    m_stepForward = new TransportButton(QStringLiteral("forward.fill"), false, m_center);
    m_stepForward->setObjectName(QStringLiteral("stepForward"));
    m_stepForward->setAccessibleName(L10n::VideoEditor::stepForward());
    // Equal stretches before and after the buttons keep the group in the middle of the centre
    // area.
    m_centerRow->addStretch(1);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_currentTime, m_stepBack, m_playPause, m_stepForward, m_duration})
        m_centerRow->addWidget(w, 0, Qt::AlignVCenter);
    m_centerRow->addStretch(1);

    m_chipRow = new QHBoxLayout(m_right);
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    m_chipRow->addStretch(1);
    // The order of these calls fixes the positions in m_chips: 0 is the zoom count, 1 the
    // automatic zoom, 2 the kept length, 3 the output length. updateChips() addresses them by
    // these numbers, so a new chip belongs at the end or needs the numbers adjusted.
    const auto addChip = [&](const char* symbol, QColor color, bool badge, const char* role,
                             const QString& what) {
        auto* c = new StatusChip(QString::fromLatin1(symbol), color, badge, m_right);
        c->setObjectName(QString::fromLatin1(role));
        c->setAccessibleDescription(what);
        m_chipRow->addWidget(c, 0, Qt::AlignVCenter);
        m_chips.push_back(c);
    };
    addChip("plus.magnifyingglass", ZoomColors::primary(), true, "zoomCount", L10n::VideoEditor::zooms());
    addChip("camera.metering.center.weighted", systemGreen, true, "autoZoom",
            L10n::VideoEditor::smartCamera());
    addChip("scissors", systemYellow, false, "keptLength", L10n::VideoEditor::trimmedLength());
    addChip("gauge.with.dots.needle.67percent", systemOrange, false, "outputLength",
            L10n::VideoEditor::outputLength());

    connect(m_stepBack, &QAbstractButton::clicked, this,
            [this] { m_state.playback().stepTimeline(-stepIntervalSeconds); });
    connect(m_stepForward, &QAbstractButton::clicked, this,
            [this] { m_state.playback().stepTimeline(stepIntervalSeconds); });
    connect(m_playPause, &QAbstractButton::clicked, this, [this] { m_state.playback().togglePlayback(); });
    // Space belongs to the control that has the keyboard unless that is the timeline, its rows
    // or the transport: the shortcut stands aside for any other, so a combo box opens with it.
    TimelineKeys::passSpaceToPlay(*this);
    // Installed on the application because the key goes to whichever widget has focus, which may
    // lie outside this view. Qt drops the filter by itself when this object is destroyed.
    qApp->installEventFilter(this);
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), m_playPause);
    // Window context lets Space work wherever the focus is in this window, but not in other
    // windows.
    space->setContext(Qt::WindowShortcut);
    // The shortcut clicks the button, so key and mouse share one path to togglePlayback(). Text
    // fields are checked once more here, as Space must type a blank in them.
    connect(space, &QShortcut::activated, this, [this] {
        if (!textFieldHasFocus())
            m_playPause->click();
    });

    VideoEditorPlaybackState& playback = state.playbackState();
    // The chips are updated along with the times because the automatic zoom chip depends on the
    // playhead's position.
    connect(&playback, &VideoEditorPlaybackState::currentTimeChanged, this, [this] {
        updateTimes();
        updateChips();
    });
    // Starting or stopping changes only the play button's symbol and name, which updateTimes()
    // also sets; the chips don't depend on it.
    connect(&playback, &VideoEditorPlaybackState::isPlayingChanged, this, &VideoControlsView::updateTimes);
    // One loop can connect all of these because the signals share the same signature. Each of them
    // can change a length or a count shown in the row.
    for (auto signal : {&VideoEditorState::durationChanged, &VideoEditorState::zoomSegmentsChanged,
                        &VideoEditorState::speedSegmentsChanged, &VideoEditorState::trimStartChanged,
                        &VideoEditorState::trimEndChanged, &VideoEditorState::hasUnsavedChangesChanged})
        connect(&state, signal, this, [this] {
            updateTimes();
            updateChips();
        });
    applyMetrics();
    updateTimes();
    updateChips();
}

// Applies every size that depends on m_style, so m_style must be set before the call. The
// constructor runs it once for the starting style, resizeEvent() after each change of style.
void VideoControlsView::applyMetrics() {
    const VideoControlsMetrics& m = VideoControlsLayout::metrics(m_style);
    m_row->setSpacing(int(m.outerSpacing));
    m_row->setContentsMargins(0, int(m.verticalPadding), 0, int(m.verticalPadding));
    m_centerRow->setSpacing(int(m.centerSpacing));
    m_chipRow->setSpacing(int(m.metadataSpacing));
    for (QLabel* label : {m_currentTime, m_duration}) {
        label->setFont(monospaced(m.timeFontSize, QFont::DemiBold));
        // A fixed width stops the buttons beside the label from moving when the time's text gets
        // longer or shorter.
        label->setFixedWidth(int(m.timeLabelWidth));
    }
    static_cast<TransportButton*>(m_stepBack)->setSizes(m.transportButtonSize, m.transportIconSize);
    static_cast<TransportButton*>(m_stepForward)->setSizes(m.transportButtonSize, m.transportIconSize);
    static_cast<TransportButton*>(m_playPause)->setSizes(m.playButtonSize, m.playIconSize);
    for (QWidget* c : m_chips)
        chip(c)->setMetrics(m);
    // New fonts and padding change the chips' size hints, so the side widths have to be worked out
    // again.
    balanceSides();
}

void VideoControlsView::updateTimes() {
    const VideoEditorPlaybackState& playback = m_state.playbackState();
    m_currentTime->setText(VideoEditorPlayback::formatTime(playback.currentTime()));
    m_duration->setText(VideoEditorPlayback::formatTime(m_state.duration()));
    // The symbol shows what a press would do: pause while playing, play otherwise. The accessible
    // name below follows the same rule.
    static_cast<TransportButton*>(m_playPause)
        ->setSymbol(playback.isPlaying() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    m_playPause->setAccessibleName(playback.isPlaying() ? L10n::VideoEditor::pause()
                                                        : L10n::VideoEditor::play());
}

void VideoControlsView::updateChips() {
    const VideoEditorTimeline& timeline = m_state.timeline();
    const size_t zooms = m_state.zoomSegments().size();
    // The cast picks one of QLocale's integer overloads, since size_t matches none of them exactly
    // on every platform.
    chip(m_chips[0])->setText(QLocale().toString(qlonglong(zooms)));
    m_chips[0]->setVisible(zooms > 0);
    chip(m_chips[1])->setText(L10n::VideoEditor::auto_());
    m_chips[1]->setVisible(m_state.isAutoZoomActiveAtCurrentTime());
    chip(m_chips[2])->setText(VideoEditorPlayback::formatTime(timeline.trimmedDuration()));
    // This chip follows the unsaved-changes flag, not a comparison of the trim points, so it can
    // appear when the kept length equals the full duration.
    m_chips[2]->setVisible(m_state.hasUnsavedChanges());
    chip(m_chips[3])->setText(VideoEditorPlayback::formatTime(timeline.effectiveOutputDuration()));
    m_chips[3]->setVisible(timeline.hasSpeedSegments());
    // Must come after all texts and visibilities are set, because the side width is summed from
    // the chips now showing.
    balanceSides();
}

QStringList VideoControlsView::chipTexts() const {
    QStringList texts;
    for (QWidget* c : m_chips)
        if (!c->isHidden())
            texts << chip(c)->text();
    return texts;
}

void VideoControlsView::balanceSides() {
    // Both sides take the wider one's natural width (the left holds nothing), so the transport
    // sits in the middle of the row whatever the chips need.
    int right = 0;
    bool any = false;
    for (QWidget* c : m_chips)
        if (!c->isHidden()) {
            // Spacing is added only before the second and later chips showing: widths 60 and 40
            // with spacing 8 give 60 + 8 + 40 = 108 for each side. With no chip showing both sides
            // shrink to 0.
            right += (any ? m_chipRow->spacing() : 0) + c->sizeHint().width();
            any = true;
        }
    m_reservedSideWidth = right;
    m_left->setFixedWidth(m_reservedSideWidth);
    m_right->setFixedWidth(m_reservedSideWidth);
}

// Qt sends ShortcutOverride to the focused widget before it tries shortcuts; accepting it turns
// the key into an ordinary key press for that widget. Being installed on the application, this
// sees every event, so the type test comes first and lets the rest through quickly.
bool VideoControlsView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = static_cast<QWidget*>(watched);
    // Only a plain Space counts, with the keypad flag ignored, and only for the focused widget of
    // this window. An override event that nobody accepts travels on to the parents, and the focus
    // test keeps them from claiming the key.
    if (key->key() != Qt::Key_Space || (key->modifiers() & ~Qt::KeypadModifier) ||
        widget->window() != window() || widget != QApplication::focusWidget())
        return false;
    // Taken by the control: the key reaches it instead of the window's shortcut.
    if (TimelineKeys::spacePlaysWith(widget))
        return false;
    // Returning true ends just this override event; the key press that follows is delivered
    // separately.
    event->accept();
    return true;
}

void VideoControlsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Until the row has a width the wide sizes hold.
    const VideoControlsLayoutStyle style =
        width() > 0 ? VideoControlsLayout::forWidth(width()) : VideoControlsLayoutStyle::wide;
    // Metrics are applied again only when the width crosses into another style, not on every
    // resize step. The new style is stored first because applyMetrics() reads it.
    if (style != m_style) {
        m_style = style;
        applyMetrics();
    }
}

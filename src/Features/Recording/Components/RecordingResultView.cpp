/*
 * Builds the card shown after a recording: a preview, a scrubber and a bar with buttons, the time
 * and the saving progress. The model holds the playback and export state; the widgets read it when
 * they paint or refresh and send it play and seek requests. Its frameChanged signal repaints the
 * preview, while changed repaints the scrubber and runs refresh, which rewrites the bar and then
 * fits it to the width. Close, edit, download and finish leave through callbacks that may be
 * empty. The model is not owned here and must outlive the card.
 */
#include "RecordingResultView.h"

#include "Features/Recording/Models/RecordingLimits.h"
#include "Features/Recording/Models/RecordingResultModel.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/QuorRecord.h"
#include "Shared/Styles/QuorPanelChrome.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace T = QuorScreenshotTheme;

namespace {

constexpr int kScrubberHeight = 20;
constexpr int kBarHeight = 52;
constexpr int kBarSpacing = 10;
constexpr int kNarrowBarSpacing = 6;
const QColor kTrackColour(31, 35, 41);

QFont resultFont(int points, QFont::Weight weight = QFont::Normal) {
    QFont f;
    f.setPixelSize(points); // the panel's points are logical pixels
    f.setWeight(weight);
    return f;
}

// A plain button drawing one symbol in the centre of its fixed square.
class ResultSymbolButton : public QAbstractButton {
public:
    ResultSymbolButton(QString symbol, int side, double symbolSize, QColor tint, QWidget* parent)
        : QAbstractButton(parent), m_symbol(std::move(symbol)), m_symbolSize(symbolSize), m_tint(tint) {
        setFixedSize(side, side);
        setCursor(Qt::PointingHandCursor);
        // A click must not move the keyboard focus; the keys are handled by the card's shortcuts
        // instead.
        setFocusPolicy(Qt::NoFocus);
    }
    // Comes with each refresh, even for an unchanged symbol; update() merely schedules a repaint,
    // and several requests are merged.
    void setSymbol(const QString& symbol) {
        m_symbol = symbol;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setOpacity(isEnabled() ? 1.0 : 0.45);
        const QImage icon = SymbolImage::image(m_symbol, m_symbolSize, m_tint, devicePixelRatioF());
        // The image is rendered in device pixels for sharpness and has to be brought back to
        // logical ones before centring: 32 pixels at ratio 2 are 16, which leaves 6 on each side
        // of a 28-pixel button.
        const QSizeF size = QSizeF(icon.size()) / icon.devicePixelRatio();
        p.drawImage(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), icon);
    }

private:
    QString m_symbol;
    double m_symbolSize;
    QColor m_tint;
};

// The 26-point black circle with a white cross, in the preview's top-right corner.
class ResultCloseButton : public QAbstractButton {
public:
    explicit ResultCloseButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(26, 26);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // 0.55 × 255 is cut to 140, so the video stays faintly visible through the disc.
        p.setBrush(QColor(0, 0, 0, int(0.55 * 255)));
        p.drawEllipse(rect());
        const QImage icon = SymbolImage::image(u"xmark", 11, Qt::white, devicePixelRatioF());
        const QSizeF size = QSizeF(icon.size()) / icon.devicePixelRatio();
        p.drawImage(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), icon);
    }
};

// The small indeterminate spinner of the progress group.
class ResultSpinner : public QWidget {
public:
    explicit ResultSpinner(QColor colour, QWidget* parent) : QWidget(parent), m_colour(colour) {
        setFixedSize(16, 16);
        // Twelve steps of 80 ms make one turn in 0.96 s.
        m_timer.setInterval(80);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_step = (m_step + 1) % 12;
            update();
        });
    }

protected:
    // Hiding the progress group hides the spinner with it, so the timer runs only while the
    // spinner is shown.
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(width() / 2.0, height() / 2.0);
        for (int i = 0; i < 12; ++i) {
            QColor c = m_colour;
            // The brightest spoke is the one just behind m_step: at step 3, spoke 2 gets (2 + 12 -
            // 3) % 12 = 11 and alpha 1, while spoke 3 gets 0 and alpha 0.25. Adding 12 keeps the
            // remainder from going negative. As m_step grows, the bright spoke travels clockwise.
            c.setAlphaF(0.25 + 0.75 * double((i + 12 - m_step) % 12) / 11.0);
            p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(0, -3.5), QPointF(0, -6.5));
            p.rotate(30);
        }
    }

private:
    QColor m_colour;
    QTimer m_timer;
    int m_step = 0;
};

} // namespace

RecordingPlayerView::RecordingPlayerView(RecordingResultModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setAccessibleName(QStringLiteral("Recording preview"));
    // QWidget has several update() overloads; qOverload<> picks the one without arguments, as the
    // plain name would be ambiguous.
    connect(&m_model, &RecordingResultModel::frameChanged, this, qOverload<>(&QWidget::update));
}

// Only places the button. It must already be a child of this view, since the position is given in
// the view's coordinates.
void RecordingPlayerView::setCornerButton(QWidget* button) {
    m_cornerButton = button;
    // Places the button at once rather than at the next resize. Null is fine only as long as
    // resizeEvent does not read its event.
    resizeEvent(nullptr);
}

void RecordingPlayerView::resizeEvent(QResizeEvent*) {
    // Ten pixels from the top and right edges: in a view 400 wide, a button of 26 goes to x 364.
    if (m_cornerButton)
        m_cornerButton->move(width() - 10 - m_cornerButton->width(), 10);
}

void RecordingPlayerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The card's rounded top corners.
    QPainterPath clip;
    const double r = T::panelCornerRadius;
    // The path is 2 × r taller than the view, so its rounded bottom corners fall below the edge
    // and the picture stays square where it meets the scrubber.
    clip.addRoundedRect(QRectF(0, 0, width(), height() + 2 * r), r, r);
    p.setClipPath(clip);
    p.fillRect(rect(), Qt::black);
    const QImage frame = m_model.frame();
    // Until there is a picture, the view stays black.
    if (frame.isNull())
        return;
    // The whole picture, letterboxed.
    QSizeF fitted = QSizeF(frame.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    // A 1600 × 900 frame in a 400 × 300 view is fitted to 400 × 225, which leaves black bars of
    // 37.5 above and below.
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, frame);
}

void RecordingPlayerView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_model.togglePlayback();
}

RecordingScrubber::RecordingScrubber(RecordingResultModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setFixedHeight(kScrubberHeight);
    setAccessibleName(QStringLiteral("Recording scrubber"));
    connect(&m_model, &RecordingResultModel::changed, this, qOverload<>(&QWidget::update));
}

// A duration of zero gives 0 instead of a division by zero, and a time slightly past the end, such
// as 10.2 of 10, is held at 1.
double RecordingScrubber::playedFraction(double currentTime, double duration) {
    return duration > 0 ? std::min(currentTime / duration, 1.0) : 0.0;
}

void RecordingScrubber::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double w = width();
    const double played = w * playedFraction(m_model.currentTime(), m_model.duration());
    p.fillRect(rect(), kTrackColour);
    QColor soft = T::brandBlue;
    soft.setAlphaF(0.35);
    p.fillRect(QRectF(0, 0, played, height()), soft);
    // The playhead is 3 pixels wide and centred on the played position: at 100 it covers 98.5 to
    // 101.5. At the very start it is held at the left edge, so that its full width shows.
    p.fillRect(QRectF(std::max(played - 1.5, 0.0), 0, 3, height()), T::brandBlue);
}

// Turns a widget x into a fraction of the recording: 100 in a scrubber 400 wide seeks to 0.25. A
// width of zero has no such fraction and is ignored.
void RecordingScrubber::seekTo(double x) {
    if (width() > 0)
        m_model.seek(x / width());
}

void RecordingScrubber::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        seekTo(event->position().x());
}

void RecordingScrubber::mouseMoveEvent(QMouseEvent* event) {
    // For a move event button() is always NoButton; the held buttons are in buttons().
    if (event->buttons() & Qt::LeftButton)
        seekTo(event->position().x());
}

QuorResultButton::QuorResultButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setAccessibleName(title);
    setFont(resultFont(13, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // Has to follow the text and the font, from which sizeHint() is measured. The size is then
    // fixed, so a later change of title would need it set again.
    setFixedSize(sizeHint());
}

QSize QuorResultButton::sizeHint() const {
    // Twelve pixels of padding on either side: a title 60 wide gives a button of 84 × 30.
    return QSize(QFontMetrics(font()).horizontalAdvance(text()) + 24, 30);
}

void QuorResultButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Being disabled wins over being pressed.
    p.setOpacity(isEnabled() ? (isDown() ? 0.8 : 1.0) : 0.45);
    p.setPen(Qt::NoPen);
    p.setBrush(T::brandBlue);
    p.drawRoundedRect(QRectF(rect()), T::buttonCornerRadius, T::buttonCornerRadius);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

namespace {

// A label for a narrow bar: what does not fit gives way, so that the part that matters stays
// readable (the percentage at the end of the saving text, the current time at the start of the
// clock).
class FittingLabel : public QLabel {
public:
    FittingLabel(bool keepEnd, QWidget* parent) : QLabel(parent), m_keepEnd(keepEnd) {}
    // A QLabel would insist on the width of its text; a minimum of 1 lets the row squeeze it,
    // while the height stays that of the text.
    QSize minimumSizeHint() const override { return {1, QLabel::minimumSizeHint().height()}; }

protected:
    // Paints the shortened text but leaves text() whole, so sizeHint() still measures the full
    // text, as fitBar needs.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, shown());
    }

private:
    QString shown() const {
        QString full = text();
        if (fontMetrics().horizontalAdvance(full) <= width())
            return full;
        // Keeps the part before the first space. refresh writes the current time, a spaced slash
        // and the duration, so the current time remains.
        if (!m_keepEnd)
            return full.section(QLatin1Char(' '), 0, 0);
        // Only a last word ending in a percent sign is worth keeping; a saving text without one is
        // cut at its end as usual.
        const QString last = full.section(QLatin1Char(' '), -1);
        if (!last.endsWith(QLatin1Char('%')))
            return fontMetrics().elidedText(full, Qt::ElideRight, width());
        const QString elided = fontMetrics().elidedText(full, Qt::ElideLeft, width());
        // Cutting from the left normally leaves the percentage whole. When the width is too small
        // even for that, the bare percentage is drawn, such as "42%".
        return elided.endsWith(last) ? elided : last;
    }

    bool m_keepEnd;
};

} // namespace

// The heights are fixed and only the width is left open: with a videoHeight of 300, the preview,
// the scrubber of 20 and the bar of 52 add up to 372. The child widgets belong to their Qt parents
// and are deleted with them.
RecordingResultView::RecordingResultView(RecordingResultModel& model, RecordingResultActions actions,
                                         double videoHeight, ColorScheme scheme, QWidget* parent)
    : QWidget(parent), m_model(model), m_actions(std::move(actions)), m_scheme(scheme) {
    setObjectName(QStringLiteral("RecordingResultView"));
    setAccessibleName(QStringLiteral("Recording result"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* player = new RecordingPlayerView(m_model, this);
    player->setFixedHeight(int(std::lround(videoHeight)));
    column->addWidget(player);
    // A child of the player but in no layout, so it floats over the picture and setCornerButton
    // has to place it.
    auto* close = new ResultCloseButton(player);
    close->setToolTip(L10n::Common::close());
    close->setAccessibleName(L10n::Common::close());
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (m_actions.onClose)
            m_actions.onClose();
    });
    player->setCornerButton(close);

    column->addWidget(new RecordingScrubber(m_model, this));

    auto* bar = new QWidget(this);
    m_bar = bar;
    bar->setFixedHeight(kBarHeight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(kBarSpacing);
    const QColor iconColour = T::icon(m_scheme);
    const QColor secondary = T::secondaryText(m_scheme);
    auto* playPause = new ResultSymbolButton(QStringLiteral("play.fill"), 28, 16, iconColour, bar);
    m_playPause = playPause;
    connect(m_playPause, &QAbstractButton::clicked, this, [this] { m_model.togglePlayback(); });
    row->addWidget(m_playPause);
    m_time = new FittingLabel(false, bar);
    m_time->setFont(resultFont(13));
    // On the narrowest card the buttons keep their size and the texts give way.
    m_time->setAccessibleName(QStringLiteral("Recording time"));
    QPalette pal = m_time->palette();
    pal.setColor(QPalette::WindowText, secondary);
    m_time->setPalette(pal);
    row->addWidget(m_time);
    // Takes up the spare width, which keeps the progress and the buttons at the right.
    row->addStretch(1);
    // A container of its own, so that refresh can show or hide the spinner and its text together.
    m_progress = new QWidget(bar);
    auto* progressRow = new QHBoxLayout(m_progress);
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->setSpacing(6);
    progressRow->addWidget(new ResultSpinner(secondary, m_progress));
    m_saving = new FittingLabel(true, m_progress);
    m_saving->setFont(resultFont(12));
    m_saving->setPalette(pal);
    m_saving->setAccessibleName(QStringLiteral("Saving progress"));
    progressRow->addWidget(m_saving);
    row->addWidget(m_progress);
    m_edit = new ResultSymbolButton(QStringLiteral("scissors"), 30, 14, iconColour, bar);
    m_edit->setToolTip(L10n::QuorRecord::editRecording());
    m_edit->setAccessibleName(L10n::QuorRecord::editRecording());
    connect(m_edit, &QAbstractButton::clicked, this, [this] {
        if (m_actions.onEdit)
            m_actions.onEdit();
    });
    row->addWidget(m_edit);
    m_download = new QuorResultButton(L10n::QuorRecord::download(), bar);
    connect(m_download, &QAbstractButton::clicked, this, [this] {
        if (m_actions.onDownload)
            m_actions.onDownload();
    });
    row->addWidget(m_download);
    m_finish = new QuorResultButton(L10n::QuorRecord::finishAndCopy(), bar);
    connect(m_finish, &QAbstractButton::clicked, this, [this] {
        if (m_actions.onFinishAndCopy)
            m_actions.onFinishAndCopy();
    });
    row->addWidget(m_finish);
    column->addWidget(bar);

    // The panel's keys; a disabled button's key does nothing.
    auto shortcut = [this](const QKeySequence& keys, QAbstractButton* button) {
        auto* s = new QShortcut(keys, this);
        // The keys work wherever the focus is within the window, not just on this card.
        s->setContext(Qt::WindowShortcut);
        // With the button as the context object, the connection ends when the button is destroyed,
        // so the captured pointer is not used after that.
        connect(s, &QShortcut::activated, button, [button] {
            if (button->isEnabled() && button->isVisible())
                button->click();
        });
    };
    shortcut(QKeySequence(Qt::Key_Escape), close);
    shortcut(QKeySequence(Qt::Key_Space), m_playPause);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), m_download);
    shortcut(QKeySequence(Qt::Key_Return), m_finish);
    // Qt reports the keypad's Enter as a different key from Return, so both are bound.
    shortcut(QKeySequence(Qt::Key_Enter), m_finish);

    quorPanelChrome(this, T::panelCornerRadius, m_scheme);
    // Comes after the bar is built, since refresh uses its widgets without checking for null. The
    // call that follows fills them with the state the model already has, before its first signal.
    connect(&m_model, &RecordingResultModel::changed, this, &RecordingResultView::refresh);
    refresh();
}

// `progress` is a fraction: 0.426 is written as 43%. The percentage must stay the last word, after
// a space, because the fitting label looks for it there. Saving without converting shows no
// number.
QString RecordingResultView::savingText(bool converting, double progress) {
    if (!converting)
        return L10n::QuorRecord::savingRecording();
    return L10n::QuorRecord::savingRecording() + QLatin1Char(' ') +
           QString::number(std::llround(progress * 100)) + QLatin1Char('%');
}

// Copies the model's present state into the bar and remembers nothing between calls, so the order
// in which changes arrive does not matter.
void RecordingResultView::refresh() {
    using Phase = RecordingResultModel::Phase;
    const bool playing = m_model.isPlaying();
    // The cast holds because the constructor puts a ResultSymbolButton here; another kind of
    // button would make it undefined behaviour.
    static_cast<ResultSymbolButton*>(m_playPause)
        ->setSymbol(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    const QString playTitle = playing ? L10n::QuorRecord::pause() : L10n::QuorRecord::play();
    m_playPause->setToolTip(playTitle);
    m_playPause->setAccessibleName(playTitle);
    // The labels keep their names for assistive tools; what they show is their description.
    const QString time = RecordingLimits::previewClock(m_model.currentTime()) + QStringLiteral(" / ") +
                         RecordingLimits::previewClock(m_model.duration());
    m_time->setText(time);
    m_time->setAccessibleDescription(time);
    const bool converting = m_model.phase() == Phase::converting;
    // Busy without converting also shows the group, with the spinner and a text that has no
    // percentage.
    m_progress->setVisible(converting || m_model.isBusy());
    const QString saving = savingText(converting, m_model.conversionProgress());
    m_saving->setText(saving);
    m_saving->setAccessibleDescription(saving);
    m_edit->setEnabled(!m_model.isBusy());
    m_download->setEnabled(m_model.canExport());
    m_finish->setEnabled(m_model.canExport());
    // Last, because the fit depends on the texts and on whether the progress group was just shown
    // or hidden.
    fitBar();
}

void RecordingResultView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width can change the fit without any signal from the model.
    fitBar();
}

// Gives way in steps: first the gaps tighten, then the time is hidden if progress is showing. What
// still does not fit is shortened by the labels themselves.
void RecordingResultView::fitBar() {
    auto* row = static_cast<QHBoxLayout*>(m_bar->layout());
    // Measured with the time shown and the wide spacing, whatever the last fit chose.
    const int gaps = row->count() - 1;
    // A layout leaves hidden widgets out of its size hint, so a hidden time is added back with one
    // gap; otherwise hiding it could make the bar seem to fit and the next refresh would show it
    // again. isHidden() asks about the label's own state, whereas isVisible() would also be false
    // before the card is on screen.
    const int needed = row->sizeHint().width() - gaps * row->spacing() + gaps * kBarSpacing +
                       (m_time->isHidden() ? m_time->sizeHint().width() + kBarSpacing : 0);
    // The card's width stands for the bar's, since the column has no margins, and it is already up
    // to date in resizeEvent.
    const bool narrow = needed > width();
    // Refreshed with every tick of the preview: the bar is laid out again only when its fit changes.
    if (const int spacing = narrow ? kNarrowBarSpacing : kBarSpacing; row->spacing() != spacing)
        row->setSpacing(spacing);
    // While something is saved, its progress wins the room over the time.
    m_time->setVisible(!(narrow && !m_progress->isHidden()));
}

void RecordingResultView::paintEvent(QPaintEvent*) {
    // The chrome paints the background; the bar sits on the panel colour.
}

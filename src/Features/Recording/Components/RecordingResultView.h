#pragma once

#include "Platform/Appearance/ColorScheme.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>

class QLabel;
class RecordingResultModel;

// The four things the result card can ask for.
struct RecordingResultActions {
    std::function<void()> onEdit;
    std::function<void()> onDownload;
    std::function<void()> onFinishAndCopy;
    std::function<void()> onClose;
};

// The movie's picture, letterboxed on black; a click plays or pauses.
class RecordingPlayerView : public QWidget {
    Q_OBJECT
public:
    RecordingPlayerView(RecordingResultModel& model, QWidget* parent = nullptr);
    // Held 10 points in from the top and the right.
    void setCornerButton(QWidget* button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    RecordingResultModel& m_model;
    QWidget* m_cornerButton = nullptr;
};

// The 20-point strip under the preview: the played part and the playhead; a click or drag seeks.
class RecordingScrubber : public QWidget {
    Q_OBJECT
public:
    RecordingScrubber(RecordingResultModel& model, QWidget* parent = nullptr);
    // min(current ÷ duration, 1), 0 while the duration is unknown.
    static double playedFraction(double currentTime, double duration);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void seekTo(double x);
    RecordingResultModel& m_model;
};

// A brand-blue rounded button with a white title, at 0.45 opacity while disabled.
class QuorResultButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit QuorResultButton(const QString& title, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The result card: preview with its close button, scrubber and control bar. It shows the model
// and calls the actions; the panel's keys (Escape, Space, Ctrl+S, Return) act on its buttons.
class RecordingResultView : public QWidget {
    Q_OBJECT
public:
    RecordingResultView(RecordingResultModel& model, RecordingResultActions actions, double videoHeight,
                        ColorScheme scheme, QWidget* parent = nullptr);

    // "Saving recording…", with " 42%" while converting (the progress rounded half away from zero).
    static QString savingText(bool converting, double progress);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    // On a narrow card the saving progress wins the room over the time.
    void fitBar();

    RecordingResultModel& m_model;
    RecordingResultActions m_actions;
    ColorScheme m_scheme;
    QWidget* m_bar = nullptr;
    QAbstractButton* m_playPause = nullptr;
    QLabel* m_time = nullptr;
    QWidget* m_progress = nullptr;
    QLabel* m_saving = nullptr;
    QAbstractButton* m_edit = nullptr;
    QuorResultButton* m_download = nullptr;
    QuorResultButton* m_finish = nullptr;
};

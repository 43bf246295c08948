#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>

class QTimer;
class VideoEditorState;

// The layer over the whole editor window while the document saves or exports: it dims the window
// (toolbar and bottom bar included) and shows a card with a pulsing film symbol, the title, the
// progress bar with its percentage and the exporter's status line. It shows itself exactly while
// the document's `isExporting` is true and always covers its parent; it has no buttons and keeps
// no state of its own, but it swallows the pointer and the keyboard so nothing under it is used.
class ExportProgressOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr double cardWidth = 280;
    static constexpr double cardPadding = 24;
    static constexpr double cardRadius = 12;
    static constexpr double barHeight = 8;
    static constexpr double dimOpacity = 0.6;

    explicit ExportProgressOverlay(VideoEditorState& state, QWidget* parent = nullptr);

    // "42%" for 0.426: the fraction times 100, truncated.
    static QString percentText(float progress);
    // The card and the bar's track in the overlay's coordinates, for its tests.
    QRectF cardRect() const;
    QRectF barTrackRect() const;
    // The fill's width: the track's width times the fraction, never below 0 nor above the track.
    double fillWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followDocument();
    void coverParent();
    double cardHeight() const;

    QPointer<VideoEditorState> m_state;
    QTimer* m_pulse = nullptr;
    double m_pulsePhase = 0;
};

#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>

class QPushButton;
class QTimer;
class VideoEditorState;

// The layer over the whole editor window while the document saves or exports: it dims the window
// (toolbar and bottom bar included) and shows a card with a pulsing film symbol, the title, the
// progress bar with its percentage, the exporter's status line and a Cancel button. It shows
// itself exactly while the document's `isExporting` is true and always covers its parent; it keeps
// no state of its own, and swallows the pointer and the keyboard so nothing under it is used: the
// keyboard stays on its button, and Escape asks to cancel as the button does.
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
    QPushButton* cancelButton() const { return m_cancel; }
    // Off for a document whose saves cannot stop midway (a GIF's resize): no button, Escape does nothing.
    void setCancellable(bool cancellable);

Q_SIGNALS:
    // Cancel or Escape; whoever runs the export stops it.
    void cancelRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followDocument();
    void coverParent();
    void placeCancel();
    double cardHeight() const;

    QPointer<VideoEditorState> m_state;
    QTimer* m_pulse = nullptr;
    QPushButton* m_cancel = nullptr;
    // Where the keyboard was when the export began; it goes back there when the overlay hides.
    QPointer<QWidget> m_focusBefore;
    bool m_cancellable = true;
    double m_pulsePhase = 0;
};

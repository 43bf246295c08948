#pragma once

#include <QWidget>
#include <memory>

// The panel of the stack: a frameless tool window that never takes focus and stays above
// ordinary windows on every desktop. Outside the strip of cards at its bottom it lets the pointer
// through to what lies below (the X input shape); a press that begins on a card keeps the pointer
// until release, as the server's implicit grab does.
class QuickAccessPanel : public QWidget {
    Q_OBJECT
public:
    explicit QuickAccessPanel(const QRect& frame, std::unique_ptr<QWidget> content);

    void updatePassthroughRegion(int itemCount, double scale);
    // In global coordinates.
    bool containsInteractivePoint(const QPointF& point) const;
    // The interactive strip in window coordinates; empty without cards.
    QRect interactiveRect() const;
    static double interactiveContentHeight(int itemCount, double scale, double panelHeight);

    int visibleItemCount() const { return m_visibleItemCount; }
    double overlayScale() const { return m_overlayScale; }
    QWidget* content() const { return m_content; }

    void suspendMouseMonitors();
    void resumeMouseMonitors();
    void reinstallMouseMonitors();
    bool isMonitorsSuspended() const { return m_isMonitorsSuspended; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyInputRegion();
    void applyCompositing();

    QWidget* m_content = nullptr;
    int m_visibleItemCount = 0;
    double m_overlayScale = 1.0;
    bool m_isMonitorsSuspended = false;
    bool m_opaque = false;
    bool m_isBuilt = false;
};

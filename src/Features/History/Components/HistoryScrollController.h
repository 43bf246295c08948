#pragma once

#include <QObject>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>

// Mirrors the expanded grid's vertical scroll bar for the floating scrollbar: the offset, the
// content and the visible heights, in the grid's unscaled points, and scrolls through it.
class HistoryScrollController : public QObject {
    Q_OBJECT
public:
    explicit HistoryScrollController(QObject* parent = nullptr);

    // Follows `bar` from now on: its value is the offset, its page step the visible height and
    // its maximum plus page step the content height. The same bar again changes nothing.
    void attach(QScrollBar* bar);
    QScrollBar* scrollBar() const { return m_bar; }
    // Reads the bar again (its page step has no change signal of its own).
    void updateScrollInfo();

    double offset() const { return m_offset; }
    double contentHeight() const { return m_contentHeight; }
    double visibleHeight() const { return m_visibleHeight; }
    double maxOffset() const { return std::max(m_contentHeight - m_visibleHeight, 0.0); }
    bool isScrollable() const { return m_contentHeight > m_visibleHeight; }

    // Scrolls to `target` clamped to 0 … maxOffset; the new offset arrives through the bar.
    void scrollTo(double target);

Q_SIGNALS:
    void offsetChanged();
    void geometryChanged();

private:
    QPointer<QScrollBar> m_bar;
    double m_offset = 0;
    double m_contentHeight = 0;
    double m_visibleHeight = 0;
};

/*
 * Copies the scroll bar's numbers into fields and signals only when they differ, so repeated reads
 * are harmless and scrollTo needs no signal of its own.
 */
#include "HistoryScrollController.h"

#include <QScrollBar>
#include <cmath>

HistoryScrollController::HistoryScrollController(QObject* parent) : QObject(parent) {}

void HistoryScrollController::attach(QScrollBar* bar) {
    if (bar == m_bar)
        return;
    if (m_bar)
        disconnect(m_bar, nullptr, this, nullptr);
    m_bar = bar;
    if (bar) {
        connect(bar, &QScrollBar::valueChanged, this, &HistoryScrollController::updateScrollInfo);
        connect(bar, &QScrollBar::rangeChanged, this, &HistoryScrollController::updateScrollInfo);
    }
    updateScrollInfo();
}

void HistoryScrollController::updateScrollInfo() {
    if (!m_bar)
        return;
    const double offset = m_bar->value();
    const double visible = m_bar->pageStep();
    const double content = m_bar->maximum() + m_bar->pageStep();
    const bool geometry = visible != m_visibleHeight || content != m_contentHeight;
    const bool moved = offset != m_offset;
    // The fields are all stored before either signal goes out, because listeners read them back
    // through the getters and must not see a new offset with old heights.
    m_offset = offset;
    m_visibleHeight = visible;
    m_contentHeight = content;
    if (geometry)
        Q_EMIT geometryChanged();
    if (moved)
        Q_EMIT offsetChanged();
}

void HistoryScrollController::scrollTo(double target) {
    if (!m_bar)
        return;
    // The bar holds whole numbers: with a maxOffset of 1200, a target of 99.6 becomes 100 and 1350
    // becomes 1200.
    const double clamped = std::max(std::min(target, maxOffset()), 0.0);
    m_bar->setValue(int(std::lround(clamped)));
}

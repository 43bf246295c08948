/*
 * Feeds records, filters and debounced text into evaluate, which filters a snapshot on the thread
 * pool and publishes the answer back in this object. The timer started by the constructor delivers
 * the first text, and until then the setters only store their values.
 */
#include "HistorySearchViewModel.h"

#include "Features/History/Models/HistoryRecordFilter.h"
#include "Platform/Foundation/WhenFinished.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

HistorySearchViewModel::HistorySearchViewModel(std::function<QDateTime()> now, QObject* parent)
    : QObject(parent), m_now(std::move(now)) {
    if (!m_now)
        m_now = [] { return QDateTime::currentDateTimeUtc(); };
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(searchDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &HistorySearchViewModel::debouncedTextArrived);
    // The first text passes the debounce like any other.
    m_debounce.start();
}

void HistorySearchViewModel::setRecords(const QList<CaptureHistoryRecord>& records) {
    m_records = records;
    evaluate();
}

void HistorySearchViewModel::setSearchText(const QString& text) {
    m_pendingText = text;
    // Starting the timer again pushes its deadline back, so debouncedTextArrived sees just the
    // last text of a burst of typing.
    m_debounce.start();
}

void HistorySearchViewModel::setSelectedFilter(std::optional<CaptureHistoryType> filter) {
    m_filter = filter;
    evaluate();
}

void HistorySearchViewModel::setSelectedTimeFilter(HistoryFloatingTimeFilter filter) {
    m_timeFilter = filter;
    evaluate();
}

void HistorySearchViewModel::debouncedTextArrived() {
    // On the first timeout m_searchText holds no value and so differs even from an empty text,
    // which lets the first evaluation through.
    if (m_searchText == m_pendingText)
        return;
    m_searchText = m_pendingText;
    evaluate();
}

void HistorySearchViewModel::evaluate() {
    if (!m_searchText)
        return;
    ++m_evaluationCount;
    Q_EMIT evaluationStarted();
    const quint64 generation = ++m_generation;
    // The lambda owns copies of its inputs, and the clock is read here before the pool takes over,
    // so later setter calls cannot change a running evaluation.
    QFuture<QList<CaptureHistoryRecord>> future = QtConcurrent::run(
        [records = m_records, text = *m_searchText, filter = m_filter, time = m_timeFilter, now = m_now()] {
            return HistoryRecordFilter::filteredRecords(records, filter, text, time, std::nullopt, now);
        });
    whenFinished(std::move(future), this, [this, generation](const QList<CaptureHistoryRecord>& result) {
        // A result that finishes after a newer evaluation started is stale.
        if (generation != m_generation)
            return;
        m_filteredRecords = result;
        Q_EMIT filteredRecordsChanged();
    });
}

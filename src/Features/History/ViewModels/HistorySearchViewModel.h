#pragma once

#include "Features/History/Models/HistoryFloatingTimeFilter.h"
#include "Services/History/CaptureHistoryRecord.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

// The expanded grid's records: the history's records, in their order, of the type filter, inside
// the time window and whose file name holds the trimmed search text. The text takes effect 150 ms
// after typing stops (the same text again does nothing); records and filters at once. Each
// evaluation runs on the thread pool, and only the newest one's result is published.
class HistorySearchViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr int searchDebounceMs = 150;

    // `now` is the clock of the time windows; the wall clock when empty.
    explicit HistorySearchViewModel(std::function<QDateTime()> now = {}, QObject* parent = nullptr);

    const QList<CaptureHistoryRecord>& filteredRecords() const { return m_filteredRecords; }
    // How many evaluations have started; each pause of typing starts at most one.
    int evaluationCount() const { return m_evaluationCount; }

    void setRecords(const QList<CaptureHistoryRecord>& records);
    void setSearchText(const QString& text);
    void setSelectedFilter(std::optional<CaptureHistoryType> filter);
    void setSelectedTimeFilter(HistoryFloatingTimeFilter filter);

Q_SIGNALS:
    // An evaluation began (the debounce, if any, is over).
    void evaluationStarted();
    void filteredRecordsChanged();

private:
    void debouncedTextArrived();
    void evaluate();

    std::function<QDateTime()> m_now;
    QTimer m_debounce;
    QList<CaptureHistoryRecord> m_records;
    QString m_pendingText;
    // None until the first text passed the debounce: nothing is evaluated before that.
    std::optional<QString> m_searchText;
    std::optional<CaptureHistoryType> m_filter;
    HistoryFloatingTimeFilter m_timeFilter = HistoryFloatingTimeFilter::all;
    QList<CaptureHistoryRecord> m_filteredRecords;
    quint64 m_generation = 0;
    int m_evaluationCount = 0;
};

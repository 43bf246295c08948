#pragma once

#include "Services/History/CaptureHistoryRecord.h"

#include <QWidget>
#include <optional>

// What the expanded grid shows when nothing matches: a symbol, a title and a hint on a frosted
// rounded card, centred in its space. The texts follow the type filter, or the search when one
// is in force. Drawn in points and scaled with the panel.
class HistoryEmptyStateView : public QWidget {
    Q_OBJECT
public:
    explicit HistoryEmptyStateView(QWidget* parent = nullptr);

    void setState(std::optional<CaptureHistoryType> filter, bool hasSearch);
    void setDark(bool dark);
    void setTranslucent(bool translucent);
    void setScale(double scale);

    // The fixed English texts and the symbol.
    static QString title(std::optional<CaptureHistoryType> filter, bool hasSearch);
    static QString hint(bool hasSearch);
    static QString symbolName(std::optional<CaptureHistoryType> filter, bool hasSearch);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<CaptureHistoryType> m_filter;
    bool m_hasSearch = false;
    bool m_dark = false;
    bool m_translucent = false;
    double m_scale = 1;
};

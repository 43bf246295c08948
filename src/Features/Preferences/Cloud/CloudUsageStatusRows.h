#pragma once

#include <QString>

class QWidget;

// The rows the usage figures show while they are not there: loading, or failed.
class CloudUsageStatusRows {
public:
    // A spinner and "Loading stats..." between two spaces, while the first figures are on their way.
    static QWidget* loading();
    // A failure of the usage figures: an orange warning symbol beside the orange text.
    static QWidget* error(const QString& text, double iconSize, double textSize);
};

#pragma once

#include "Platform/Appearance/ColorScheme.h"

#include <QTimer>
#include <QWidget>

class QLabel;

// A centred progress or empty-state message, with a small spinner above it while work runs.
class CaptureOutputStatusView : public QWidget {
    Q_OBJECT
public:
    CaptureOutputStatusView(const QString& message, bool showsSpinner, ColorScheme scheme,
                            QWidget* parent = nullptr);

    QString message() const;
    bool showsSpinner() const { return m_spinner != nullptr; }

private:
    QLabel* m_label = nullptr;
    QWidget* m_spinner = nullptr;
};

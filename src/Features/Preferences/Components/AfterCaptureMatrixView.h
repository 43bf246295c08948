#pragma once

#include "Shared/Models/AfterCapture.h"

#include <QWidget>

class PreferencesManager;
class QAbstractButton;

// The grid of after-capture switches: one row per action, one column per capture kind. It holds
// no copy of the matrix: every switch reads and writes its cell of the manager, and any change the
// manager publishes (from here or elsewhere) redraws the grid.
class AfterCaptureMatrixView : public QWidget {
    Q_OBJECT
public:
    explicit AfterCaptureMatrixView(PreferencesManager& manager, QWidget* parent = nullptr);

    QAbstractButton* toggle(AfterCaptureAction action, CaptureType type) const;
    static QString iconName(AfterCaptureAction action);
    static QString description(AfterCaptureAction action);

private:
    void refresh();

    PreferencesManager& m_manager;
    QAbstractButton* m_toggles[EnumCases<AfterCaptureAction>::all.size()]
                              [EnumCases<CaptureType>::all.size()]{};
};

/*
 * Declares the holder of the after-capture matrix, which is loaded on construction and saved on
 * each change.
 */
#pragma once

#include "Shared/Models/AfterCapture.h"

#include <QMap>
#include <QObject>

class UserDefaults;

// The after-capture matrix: a sparse map of cells with fixed defaults, persisted as JSON data.
class PreferencesManager : public QObject, public PreferencesProviding {
    Q_OBJECT
public:
    using Matrix = QMap<AfterCaptureAction, QMap<CaptureType, bool>>;

    explicit PreferencesManager(UserDefaults& defaults, QObject* parent = nullptr);
    static PreferencesManager& shared();

    static inline const QString afterCaptureActionsKey = QStringLiteral("afterCaptureActions");

    bool isActionEnabled(AfterCaptureAction action, CaptureType type) const override;
    void setAction(AfterCaptureAction action, CaptureType type, bool enabled) override;
    // The raw cells, which may lack entries or hold true for a pair that cannot be enabled;
    // isActionEnabled() gives the answer that counts.
    const Matrix& afterCaptureActions() const { return m_matrix; }

    static bool defaultValue(AfterCaptureAction action, CaptureType type);

Q_SIGNALS:
    // Emitted by each setAction(), even when the cell already had that value.
    void afterCaptureActionsChanged();

private:
    void loadAfterCaptureActions();
    void saveAfterCaptureActions();
    void initializeDefaults();

    // Not owned; must outlive this object, since every change is written through it.
    UserDefaults& m_defaults;
    Matrix m_matrix;
};

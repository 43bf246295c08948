/*
 * Answers which actions follow which kind of capture, from a matrix held in memory and stored as
 * one JSON value. The constructor loads the matrix once; from then on reads use memory only, and
 * each setAction() changes a cell, writes the whole matrix back and then signals. Stored data that
 * cannot be used as a whole gives way to the defaults, while unknown names inside sound data are
 * skipped one by one.
 */
#include "PreferencesManager.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QJsonDocument>
#include <QJsonObject>

PreferencesManager::PreferencesManager(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults) {
    loadAfterCaptureActions();
}

PreferencesManager& PreferencesManager::shared() {
    static PreferencesManager* instance = new PreferencesManager(UserDefaults::standard());
    return *instance;
}

// The capture type plays no part: save is on for every type and every other action is off. It
// stays a parameter so that callers need not know this.
bool PreferencesManager::defaultValue(AfterCaptureAction action, CaptureType) {
    return action == AfterCaptureAction::save;
}

// Three sources in order: a pair that cannot be enabled is off whatever is stored, then a stored
// cell decides, then the default. The lookups use constFind, so reading never adds rows or cells
// to the matrix.
bool PreferencesManager::isActionEnabled(AfterCaptureAction action, CaptureType type) const {
    if (!canEnableAfterCaptureAction(action, type))
        return false;
    const auto row = m_matrix.constFind(action);
    if (row != m_matrix.constEnd()) {
        const auto cell = row->constFind(type);
        if (cell != row->constEnd())
            return *cell;
    }
    return defaultValue(action, type);
}

void PreferencesManager::setAction(AfterCaptureAction action, CaptureType type, bool enabled) {
    // Asking to enable a pair that cannot be enabled is not refused but stored as false, and it is
    // still logged, saved and signalled as a change.
    enabled = enabled && canEnableAfterCaptureAction(action, type);
    m_matrix[action][type] = enabled;
    logInfo(
        DiagnosticLogCategory::preferences, QStringLiteral("After-capture action changed"),
        LogContext{{QStringLiteral("action"), toRaw(action)},
                   {QStringLiteral("captureType"), toRaw(type)},
                   {QStringLiteral("enabled"), enabled ? QStringLiteral("true") : QStringLiteral("false")}});
    // Saved before the signal, so a listener that reads either the matrix or the stored value
    // finds the new state.
    saveAfterCaptureActions();
    Q_EMIT afterCaptureActionsChanged();
}

// Writes an object of objects, action name to capture type name to Boolean. It replaces the stored
// value entirely, so names that loading skipped are gone after the next save.
void PreferencesManager::saveAfterCaptureActions() {
    QJsonObject outer;
    for (auto row = m_matrix.cbegin(); row != m_matrix.cend(); ++row) {
        QJsonObject inner;
        for (auto cell = row->cbegin(); cell != row->cend(); ++cell)
            inner.insert(toRaw(cell.key()), cell.value());
        outer.insert(toRaw(row.key()), inner);
    }
    m_defaults.set(afterCaptureActionsKey, QJsonDocument(outer).toJson(QJsonDocument::Compact));
}

void PreferencesManager::loadAfterCaptureActions() {
    const QVariant stored = m_defaults.object(afterCaptureActionsKey);
    // An absent value has no QByteArray type either, so a first launch takes this path, without an
    // error in the log.
    if (stored.typeId() != QMetaType::QByteArray) {
        initializeDefaults();
        return;
    }
    const QByteArray data = stored.toByteArray();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    // Every cell is checked before any is copied. One that is not a Boolean rejects the whole
    // value, so the matrix never ends up half stored and half default.
    bool shapeOk = error.error == QJsonParseError::NoError && doc.isObject();
    if (shapeOk)
        for (const QJsonObject rows = doc.object(); const auto& row : rows) {
            if (!row.isObject()) {
                shapeOk = false;
                break;
            }
            for (const QJsonObject cells = row.toObject(); const auto& cell : cells)
                if (!cell.isBool())
                    shapeOk = false;
        }
    if (!shapeOk) {
        // A parse failure has its own text; JSON that parses but has the wrong shape leaves the
        // error at NoError and needs this one.
        const QString reason = error.error != QJsonParseError::NoError
                                   ? error.errorString()
                                   : QStringLiteral("unexpected JSON shape");
        DiagnosticLogger::shared().logError(
            DiagnosticLogCategory::preferences,
            DiagnosticError{QStringLiteral("DecodingError"), 1,
                            QStringLiteral("The data could not be read: ") + reason},
            QStringLiteral("Failed to decode after-capture actions; using defaults"),
            LogContext{{QStringLiteral("dataBytes"), QString::number(data.size())}});
        initializeDefaults();
        return;
    }
    // Only cells present in the data are set. A stored {} is valid, leaves the matrix empty, and
    // makes isActionEnabled() answer from the defaults throughout.
    const QJsonObject outer = doc.object();
    for (auto row = outer.begin(); row != outer.end(); ++row) {
        const auto action = fromRaw<AfterCaptureAction>(row.key());
        if (!action) {
            logWarning(DiagnosticLogCategory::preferences,
                       QStringLiteral("Unknown after-capture action ignored"),
                       LogContext{{QStringLiteral("action"), row.key()}});
            continue;
        }
        const QJsonObject inner = row.value().toObject();
        for (auto cell = inner.begin(); cell != inner.end(); ++cell) {
            const auto type = fromRaw<CaptureType>(cell.key());
            if (!type) {
                logWarning(DiagnosticLogCategory::preferences,
                           QStringLiteral("Unknown after-capture capture type ignored"),
                           LogContext{{QStringLiteral("captureType"), cell.key()}});
                // Skips just this cell; the other capture types of the same action still load.
                continue;
            }
            m_matrix[*action][*type] = cell.value().toBool();
        }
    }
    logDebug(DiagnosticLogCategory::preferences, QStringLiteral("After-capture actions loaded"),
             LogContext{{QStringLiteral("actionCount"), QString::number(m_matrix.size())}});
}

// Fills every cell in memory without saving, so the stored value stays as it was until the next
// setAction().
void PreferencesManager::initializeDefaults() {
    for (AfterCaptureAction action : allCases<AfterCaptureAction>()) {
        m_matrix[action] = {};
        for (CaptureType type : allCases<CaptureType>())
            m_matrix[action][type] = defaultValue(action, type);
    }
    logDebug(DiagnosticLogCategory::preferences, QStringLiteral("After-capture action defaults initialized"));
}

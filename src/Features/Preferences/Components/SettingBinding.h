#pragma once

#include "Platform/Foundation/Setting.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <optional>

// Ties one control to one declared setting: the user's edits are stored at once, and a value stored
// elsewhere (a configuration import, another window) redraws the control with its signals
// blocked, so nothing is written back. The binding lives as long as its control.
class SettingBinding : public QObject {
    Q_OBJECT
public:
    SettingBinding(UserDefaults& defaults, QString key, QWidget* control);

    const QString& key() const { return m_key; }
    QWidget* control() const { return m_control; }

Q_SIGNALS:
    // The user changed the control; the value is stored already.
    void edited(const QVariant& value);
    // A value stored elsewhere now shows in the control.
    void changedElsewhere(const QVariant& value);

protected:
    // Shows the stored value (or the default); answers the value shown, or nothing when the
    // control was already showing it.
    virtual std::optional<QVariant> showStored() = 0;
    // Called by the subclasses once their control is set up.
    void start();
    void store(const QVariant& value);

    UserDefaults& m_defaults;

private:
    QString m_key;
    QPointer<QWidget> m_control;
    bool m_storing = false;
};

#pragma once

#include "Platform/Foundation/Setting.h"

#include <QObject>
#include <QPointer>

class QWidget;
class UserDefaults;

// Whether the application shows in the task bar. A regular application's windows have task-bar
// entries; an accessory (the tray application) keeps them out, for windows shown later too.
enum class ActivationPolicy { regular, accessory };

class ApplicationActivation : public QObject {
    Q_OBJECT
public:
    // Only a stored false keeps the application out of the task bar.
    static constexpr Setting<bool> showDock{"showDock", true};

    // The application starts as an accessory; launch makes it regular unless showDock is false.
    explicit ApplicationActivation(UserDefaults& defaults, QObject* parent = nullptr);
    ~ApplicationActivation() override;
    static ApplicationActivation& shared();

    ActivationPolicy activationPolicy() const { return m_policy; }
    void setActivationPolicy(ActivationPolicy policy);

    // A visible top-level window of ours at the normal level: not `excluding`, not a tray or
    // popup window, not a tool or splash window, not kept above others.
    static bool isOrdinaryWindow(const QWidget* window, const QWidget* excluding);

    // When showDock holds false and no ordinary window stays open, back to an accessory.
    void revertActivationPolicyToAccessoryIfNeeded(const QWidget* excluding);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(QWidget* window) const;

    UserDefaults& m_defaults;
    ActivationPolicy m_policy = ActivationPolicy::accessory;
};

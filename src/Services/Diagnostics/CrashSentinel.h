#pragma once

#include <QString>

class UserDefaults;

// Tells at launch whether the previous run ended without passing through the normal quit path.
class CrashSentinel {
public:
    explicit CrashSentinel(UserDefaults& defaults);
    static CrashSentinel& shared();

    static inline const QString sessionActiveKey = QStringLiteral("diagnostics.sessionActive");

    bool checkAndReset();
    void markTerminated();
    bool didCrashLastSession() const { return m_didCrashLastSession; }

private:
    UserDefaults& m_defaults;
    bool m_didCrashLastSession = false;
};

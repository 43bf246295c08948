#include "CrashSentinel.h"

#include "Platform/Foundation/UserDefaults.h"

CrashSentinel::CrashSentinel(UserDefaults& defaults) : m_defaults(defaults) {}

CrashSentinel& CrashSentinel::shared() {
    static CrashSentinel instance(UserDefaults::standard());
    return instance;
}

bool CrashSentinel::checkAndReset() {
    m_didCrashLastSession = m_defaults.boolValue(sessionActiveKey);
    m_defaults.set(sessionActiveKey, true);
    // Written at once: a crash before the next turn of the event loop must still be seen.
    m_defaults.synchronize();
    return m_didCrashLastSession;
}

void CrashSentinel::markTerminated() {
    m_defaults.set(sessionActiveKey, false);
    m_defaults.synchronize();
}

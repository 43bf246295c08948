#pragma once

#include "Accessibility.h"

#include <QElapsedTimer>
#include <QMutex>
#include <memory>

class AtspiThread;

// Accessibility over AT-SPI2 (libatspi). libatspi is not thread-safe, so every call runs on one
// thread of its own with its own GLib main context; callers on any thread wait for the answer.
class AtspiAccessibility : public Accessibility {
public:
    AtspiAccessibility();
    ~AtspiAccessibility() override;

    bool isTrusted() override;
    void requestTrust() override;
    std::expected<std::shared_ptr<AccessibleElement>, AccessibilityError>
    elementAtPosition(QPointF rootPoint, std::optional<qint32> processID) override;

private:
    static std::shared_ptr<AtspiThread> thread();

    QMutex m_mutex;
    // isTrusted is asked for every pointer position; the answer is kept for a moment.
    std::optional<bool> m_trusted;
    QElapsedTimer m_trustedAge;
};

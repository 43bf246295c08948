/*
 * Stands in for the accessibility service with a scripted tree and a scripted answer to position
 * queries. A test links elements through their parents, sets the answer function to return one of
 * them, and runs the code under test, which climbs from that element by its parent. Counters and
 * the recorded queries then show what was asked.
 */
#pragma once

#include "Platform/Accessibility/Accessibility.h"

#include <QMutex>
#include <QRectF>
#include <atomic>
#include <functional>
#include <vector>

// An element of a scripted tree: what it describes and its parent.
class FakeAccessibleElement : public AccessibleElement {
public:
    explicit FakeAccessibleElement(AccessibleElementDescription d,
                                   std::shared_ptr<AccessibleElement> p = nullptr)
        : description(std::move(d)), parentElement(std::move(p)) {}

    AccessibleElementDescription describe() override { return description; }
    std::shared_ptr<AccessibleElement> parent() override {
        ++parentCalls;
        return parentElement;
    }

    AccessibleElementDescription description;
    std::shared_ptr<AccessibleElement> parentElement;
    // Atomic, like the flags of the service below, because the tree may be walked on another
    // thread while the test reads the count.
    std::atomic<int> parentCalls{0};
};

inline std::shared_ptr<FakeAccessibleElement>
fakeElement(std::optional<QString> role, QRectF frame, std::optional<QSizeF> windowSize = std::nullopt,
            std::shared_ptr<AccessibleElement> parent = nullptr) {
    // The frame is split into position and size: a rectangle at (10, 20) of 300 by 200 gives
    // exactly those two values.
    return std::make_shared<FakeAccessibleElement>(
        AccessibleElementDescription{std::move(role), frame.topLeft(), frame.size(), windowSize},
        std::move(parent));
}

// Answers element queries from a function and records them; callable from any thread.
class FakeAccessibility : public Accessibility {
public:
    using Answer = std::expected<std::shared_ptr<AccessibleElement>, AccessibilityError>;
    struct Query {
        QPointF point;
        std::optional<qint32> processID;
    };

    std::atomic<bool> trusted{true};
    std::atomic<int> trustRequests{0};
    // Until a test replaces it, each query fails with noValue. It is read outside the lock, so set
    // it before other threads start asking.
    std::function<Answer(QPointF, std::optional<qint32>)> answer =
        [](QPointF, std::optional<qint32>) -> Answer { return std::unexpected(AccessibilityError::noValue); };

    bool isTrusted() override { return trusted; }
    void requestTrust() override { ++trustRequests; }
    Answer elementAtPosition(QPointF rootPoint, std::optional<qint32> processID) override {
        {
            // Held only while recording. The mutex is not recursive, so an answer function that
            // calls queries() would deadlock if it ran under the lock.
            QMutexLocker lock(&m_mutex);
            m_queries.push_back({rootPoint, processID});
        }
        return answer(rootPoint, processID);
    }

    std::vector<Query> queries() const {
        // Returns a copy, which stays valid while other threads go on adding queries.
        QMutexLocker lock(&m_mutex);
        return m_queries;
    }

private:
    mutable QMutex m_mutex;
    std::vector<Query> m_queries;
};

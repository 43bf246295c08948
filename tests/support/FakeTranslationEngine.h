/*
 * Records each translation call, then either finishes it at once through `answer` or parks it on a
 * promise that release() completes. The `holds` flag is read once per call, so switching it
 * affects later calls only.
 */
#pragma once

#include "Platform/Translation/TranslationEngine.h"

#include <QCoroFuture>
#include <QPromise>
#include <QSet>
#include <memory>
#include <vector>

// Offers the pairs it is given; answers each call from `answer`, or holds it until the test
// releases it.
class FakeTranslationEngine final : public TranslationEngine {
public:
    using Result = std::expected<QList<TranslatedSegment>, TranslationError>;
    struct Call {
        QList<TranslationSegment> segments;
        QString source, target;
        std::shared_ptr<QPromise<Result>> pending;
    };

    // Direction matters: "en>es" does not make "es>en" supported. translate() itself does not
    // consult this set.
    QSet<QString> pairs; // "en>es"
    bool holds = false;
    // Keeps each segment's identifier and prefixes its text with the target: "Hi" into "es"
    // becomes "[es] Hi".
    std::function<Result(const QList<TranslationSegment>&, const QString& target)> answer =
        [](const QList<TranslationSegment>& segments, const QString& target) -> Result {
        QList<TranslatedSegment> out;
        for (const auto& s : segments)
            out.append({s.clientIdentifier, QStringLiteral("[%1] %2").arg(target, s.sourceText)});
        return out;
    };
    std::vector<Call> calls;

    bool isAvailable() const override { return !pairs.isEmpty(); }
    bool supports(const QString& source, const QString& target) const override {
        return pairs.contains(source + u'>' + target);
    }
    QCoro::Task<Result> translate(QList<TranslationSegment> segments, QString source,
                                  QString target) override {
        calls.push_back({segments, source, target, nullptr});
        if (!holds)
            co_return answer(segments, target);
        auto promise = std::make_shared<QPromise<Result>>();
        promise->start();
        // No suspension lies between the push_back above and this line, so back() is still this
        // call's record.
        calls.back().pending = promise;
        QFuture<Result> future = promise->future();
        co_return co_await future;
    }
    // `call` indexes `calls`, and that call must have been made while `holds` was true, since
    // otherwise `pending` is null. The answer is computed now, so a replaced `answer` applies.
    void release(size_t call) {
        const Call& c = calls.at(call);
        c.pending->addResult(answer(c.segments, c.target));
        c.pending->finish();
    }
};

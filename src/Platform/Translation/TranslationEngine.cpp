#include "TranslationEngine.h"

namespace {

class NoTranslationEngine final : public TranslationEngine {
public:
    bool isAvailable() const override { return false; }
    bool supports(const QString&, const QString&) const override { return false; }
    QCoro::Task<std::expected<QList<TranslatedSegment>, TranslationError>>
    translate(QList<TranslationSegment>, QString, QString) override {
        co_return std::unexpected(TranslationError{TranslationError::Kind::unsupportedLanguagePair, {}});
    }
};

TranslationEngine* g_shared = nullptr;

} // namespace

TranslationEngine& TranslationEngine::shared() {
    static NoTranslationEngine none;
    return g_shared ? *g_shared : none;
}

void TranslationEngine::setShared(TranslationEngine* engine) {
    g_shared = engine;
}

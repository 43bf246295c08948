/*
 * Forwards recognition to the engine in the loaded module and turns a module that offers none into
 * an engineUnavailable error. shared() returns the override when one is set, otherwise a
 * forwarding object that asks the module on each call.
 */
#include "TextRecognitionModule.h"

#include "Platform/Foundation/ModuleLoader.h"

namespace {

// Not owned; atomic because shared() may run on one thread while another sets it.
std::atomic<TextRecognizer*> g_override{nullptr};

// The shared recognizer: services take it when they are made, so the module is only loaded when
// the first image is read.
class ModuleTextRecognizer final : public TextRecognizer {
public:
    std::expected<QList<RecognizedTextObservation>, TextRecognizerError>
    recognize(const QImage& image, const TextRecognitionConfiguration& configuration,
              const std::atomic_bool* cancel, TextRecognitionReport* report) override {
        // The module's error text becomes the detail, which description() puts in brackets.
        const auto recognizer = module().offer<TextRecognizer>();
        if (!recognizer)
            return std::unexpected(
                TextRecognizerError{TextRecognizerError::Code::engineUnavailable, recognizer.error()});
        return (*recognizer)->recognize(image, configuration, cancel, report);
    }
};

} // namespace

QString TextRecognizerError::description() const {
    switch (code) {
    case Code::engineUnavailable:
        return QStringLiteral("The text recognition engine is not available") +
               (detail.isEmpty() ? QString() : QStringLiteral(" (") + detail + u')');
    case Code::invalidImage:
        return QStringLiteral("The image cannot be read");
    case Code::cancelled:
        return QStringLiteral("The recognition was cancelled");
    case Code::failed:
        return detail.isEmpty() ? QStringLiteral("The text recognition failed") : detail;
    }
    return {};
}

TextRecognizer& TextRecognizer::shared() {
    if (TextRecognizer* recognizer = g_override.load())
        return *recognizer;
    // Making this object loads nothing, so holding the reference costs little.
    static ModuleTextRecognizer recognizer;
    return recognizer;
}

// Null restores the forwarding recognizer. An override must outlive the references shared() gave
// out.
void TextRecognizer::setSharedOverride(TextRecognizer* recognizer) {
    g_override.store(recognizer);
}

bool TextRecognitionModule::isLoaded() {
    return module().isLoaded();
}

#include "PreferencesOCRModelListViewModel.h"

#include "SettingValueText.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Media/OCR/CustomOCRModelStore.h"
#include "Services/Media/OCR/RemoteOCRProvider.h"
#include "Shared/Localization/Texts/PreferencesCapture.h"

#include <QPointer>

PreferencesOCRModelListViewModel::PreferencesOCRModelListViewModel(UserDefaults& defaults,
                                                                   CustomOCRModelStore& store,
                                                                   OCRKeychainStoring& keychain,
                                                                   URLSessionProtocol& session)
    : selection(storedSelection(defaults)), m_defaults(defaults), m_store(store), m_keychain(keychain),
      m_session(session) {
    // A changed or reloaded list (an import writes both keys, then reloads) reads the choice again.
    QObject::connect(&m_store, &CustomOCRModelStore::modelsChanged, &m_lifetime, [this] {
        refreshSelection();
        notify();
    });
}

OCRModelSelection PreferencesOCRModelListViewModel::storedSelection(UserDefaults& defaults) {
    const std::optional<QString> stored = defaults.optionalString(OCRModelSelection::setting.name());
    if (!stored)
        return OCRModelSelection::builtIn();
    const OCRModelSelection parsed = OCRModelSelection::fromPersistedValue(*stored);
    if (parsed.isBuiltIn() && *stored != OCRModelSelection::builtIn().persistedValue())
        OCRModelSelection::setting.write(defaults, OCRModelSelection::builtIn().persistedValue());
    return parsed;
}

void PreferencesOCRModelListViewModel::refreshSelection() {
    selection = storedSelection(m_defaults);
}

bool PreferencesOCRModelListViewModel::isSelectable(const OCRModelSelection& choice) const {
    return choice.isBuiltIn() || m_store.model(*choice.customModelID).has_value();
}

void PreferencesOCRModelListViewModel::select(const OCRModelSelection& choice) {
    if (!isSelectable(choice))
        return;
    selection = choice;
    notify();
    OCRModelSelection::setting.write(m_defaults, choice.persistedValue());
}

void PreferencesOCRModelListViewModel::removeCustom(const CustomOCRModel& model) {
    m_store.remove(model.id);
    refreshSelection();
    notify();
}

QCoro::Task<void> PreferencesOCRModelListViewModel::testConnection(CustomOCRModel model) {
    if (testingConnectionModelID)
        co_return;
    testingConnectionModelID = model.id;
    notify();
    QPointer<QObject> alive(&m_lifetime);
    RemoteOCRProvider provider(model, m_keychain, m_session, 60);
    auto exchange = provider.testConnection();
    const auto outcome = co_await exchange;
    if (!alive)
        co_return;
    testingConnectionModelID.reset();
    connectionTestResult = ConnectionTestResult{QUuid::createUuid(),
                                                outcome ? L10n::PreferencesCapture::ocrModelTestSuccessTitle()
                                                        : L10n::PreferencesCapture::ocrModelTestFailedTitle(),
                                                ocrConnectionTestMessage(outcome)};
    notify();
}

void PreferencesOCRModelListViewModel::notify() {
    if (changed)
        changed();
}

QString ocrConnectionTestMessage(const std::expected<double, RemoteOCRError>& outcome) {
    if (outcome)
        return L10n::PreferencesCapture::ocrModelTestSuccessLatency(
            SettingValueText::wholeNumber(*outcome * 1000));
    return redactUrlQueries(outcome.error().localizedDescription());
}

/*
 * Builds the dialog that adds or edits a custom OCR model, tests the connection and saves the
 * result. The name, address and model identifier fields drive updateButtons, which enables Test
 * and Save only while isInputValid holds. Both actions take their values from draftModel, which
 * trims the fields and keeps the id and creation time stable. A test hands its key to
 * RemoteOCRProvider through a store held in memory, while save writes to the real keyring and then
 * to the model store. The dialog is accepted only after both steps have gone through.
 */
#include "PreferencesCustomOCRModelSheet.h"

#include "PreferencesOCRModelListViewModel.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Media/OCR/CustomOCRModelStore.h"
#include "Services/Media/OCR/RemoteOCRProvider.h"
#include "Services/Security/OCRKeychainStoring.h"
#include "Shared/Localization/L10n.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/PreferencesCapture.h"
#include "Shared/Styles/DesignTokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Hands the key being typed to the endpoint client without touching the keyring.
class EphemeralOCRKeychainStore final : public OCRKeychainStoring {
public:
    // Holds one key, or none, for the length of a test.
    explicit EphemeralOCRKeychainStore(std::optional<QString> key) : m_key(std::move(key)) {}
    // The id is ignored: whichever model is asked for, the answer is the key given at
    // construction.
    std::expected<std::optional<QString>, OCRKeychainError> readKey(const QUuid&) override { return m_key; }
    // Reports success without storing anything, so a test cannot alter a saved key through this
    // object.
    std::expected<void, OCRKeychainError> saveKey(const QString&, const QUuid&) override { return {}; }
    void deleteKey(const QUuid&) override {}

private:
    std::optional<QString> m_key;
};

QString trimmed(const QString& text) {
    return text.trimmed();
}

// Whether two base URLs reach the same server: scheme, host and port.
bool sameServer(const QString& a, const QString& b) {
    // An address that yields no endpoint matches nothing, not even itself, so keyForTest then
    // withholds the stored key.
    const auto first = RemoteOCRProvider::endpointURL(a);
    const auto second = RemoteOCRProvider::endpointURL(b);
    return first && second && first->scheme().compare(second->scheme(), Qt::CaseInsensitive) == 0 &&
           first->host().compare(second->host(), Qt::CaseInsensitive) == 0 &&
           first->port(first->scheme() == u"https" ? 443 : 80) ==
               second->port(second->scheme() == u"https" ? 443 : 80);
}

QLabel* fieldLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setFont(Typography::systemFont(11, QFont::Medium));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

// The store, the keychain and the session are kept as references and must outlive the dialog. An
// empty editing value means a new model is being added; the creation time is fixed here, so each
// draft of the new model carries the same one.
PreferencesCustomOCRModelSheet::PreferencesCustomOCRModelSheet(CustomOCRModelStore& store,
                                                               OCRKeychainStoring& keychain,
                                                               URLSessionProtocol& session,
                                                               std::optional<CustomOCRModel> editing,
                                                               QWidget* parent)
    : QDialog(parent), m_store(store), m_keychain(keychain), m_session(session),
      m_editing(std::move(editing)), m_createdAt(QDateTime::currentDateTimeUtc()) {
    using namespace L10n::PreferencesCapture;
    setModal(true);
    const QString heading = m_editing ? ocrModelSheetEditTitle() : ocrModelSheetAddTitle();
    setWindowTitle(heading);
    setFixedWidth(420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(20);

    auto* header = new QVBoxLayout;
    header->setSpacing(8);
    auto* icon = new QLabel;
    icon->setPixmap(
        QPixmap::fromImage(SymbolImage::image(u"server.rack", SymbolImage::sideForFontSize(30),
                                              PlatformColors::accent(palette()), devicePixelRatioF())));
    header->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new QLabel(heading);
    title->setFont(Typography::systemFont(13, QFont::DemiBold));
    header->addWidget(title, 0, Qt::AlignHCenter);
    auto* description = new QLabel(ocrModelSheetDescription());
    description->setFont(Typography::systemFont(12));
    description->setForegroundRole(QPalette::PlaceholderText);
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    header->addWidget(description);
    layout->addLayout(header);

    auto* fields = new QVBoxLayout;
    fields->setSpacing(12);
    // Adds a label, its control and an optional hint as one group. The label text also becomes the
    // control's accessible name, since the label is not tied to the control as a buddy.
    const auto addField = [fields](const QString& label, QWidget* control, QWidget* below = nullptr) {
        auto* box = new QVBoxLayout;
        box->setSpacing(6);
        box->addWidget(fieldLabel(label));
        control->setAccessibleName(label);
        box->addWidget(control);
        if (below)
            box->addWidget(below);
        fields->addLayout(box);
    };
    m_name = new QLineEdit(m_editing ? m_editing->name : QString());
    addField(ocrModelSheetName(), m_name);
    m_baseURL = new QLineEdit(m_editing ? m_editing->baseURL : QString());
    m_baseURL->setPlaceholderText(QStringLiteral("https://api.example.com/v1"));
    addField(ocrModelSheetBaseURL(), m_baseURL);
    m_modelIdentifier = new QLineEdit(m_editing ? m_editing->modelIdentifier : QString());
    m_modelIdentifier->setPlaceholderText(QStringLiteral("gpt-4o-mini"));
    addField(ocrModelSheetModelIdentifier(), m_modelIdentifier);
    // The stored key is never read into the field.
    m_apiKey = new QLineEdit;
    m_apiKey->setEchoMode(QLineEdit::Password);
    QLabel* keepHint = nullptr;
    // The hint shows only when the model already has a key. Leaving the field empty keeps that
    // key, because save writes to the keyring only when something was typed.
    if (m_editing && m_editing->hasAPIKey) {
        keepHint = new QLabel(ocrModelSheetAPIKeyKeepHint());
        keepHint->setFont(Typography::systemFont(11));
        keepHint->setForegroundRole(QPalette::PlaceholderText);
    }
    addField(ocrModelSheetAPIKey(), m_apiKey, keepHint);
    m_prompt = new QPlainTextEdit(m_editing ? m_editing->prompt.value_or(QString()) : QString());
    m_prompt->setFont(Typography::systemFont(12));
    m_prompt->setFixedHeight(60);
    // Tab moves on to the next control instead of putting a tab character into the prompt.
    m_prompt->setTabChangesFocus(true);
    addField(ocrModelSheetPrompt(), m_prompt);
    m_testMessage = new QLabel;
    m_saveError = new QLabel;
    // Both lines take no room until showOutcome has a text for them.
    for (QLabel* line : {m_testMessage, m_saveError}) {
        line->setWordWrap(true);
        line->setFont(Typography::systemFont(11));
        line->hide();
        fields->addWidget(line);
    }
    layout->addLayout(fields);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_test = new QPushButton(L10n::mnemonicSafe(ocrModelTestConnection()));
    // The accessible name takes the plain label, because the visible text has gone through
    // mnemonicSafe.
    m_test->setAccessibleName(ocrModelTestConnection());
    // Push buttons in a dialog are auto-default and would take over Return when focused. Switching
    // this off here and on Cancel leaves Return with Save.
    m_test->setAutoDefault(false);
    buttons->addWidget(m_test);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(L10n::mnemonicSafe(L10n::Common::cancel()));
    cancel->setAccessibleName(L10n::Common::cancel());
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    m_save = new QPushButton(L10n::mnemonicSafe(L10n::Common::save()));
    m_save->setAccessibleName(L10n::Common::save());
    // Return saves (when the input is valid); Escape rejects the dialog.
    m_save->setDefault(true);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);

    // The lambda drops the returned task; a QCoro task starts at once and runs on without its
    // handle.
    connect(m_test, &QPushButton::clicked, this, [this] { testConnection(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &PreferencesCustomOCRModelSheet::save);
    // The key and the prompt are left out because isInputValid does not look at them.
    for (QLineEdit* edit : {m_name, m_baseURL, m_modelIdentifier})
        connect(edit, &QLineEdit::textChanged, this, &PreferencesCustomOCRModelSheet::updateButtons);
    // Sets the first state: a new model starts with empty fields, so both buttons begin disabled.
    updateButtons();
}

bool PreferencesCustomOCRModelSheet::isValidBaseURL(const QString& text) {
    // Strict parsing refuses malformed input instead of repairing it. An address typed without a
    // scheme, such as api.example.com/v1, parses as a path with no host and is refused by the next
    // test.
    const QUrl url(trimmed(text), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return false;
    // A key must not travel in clear text, nor beside a password written into the address.
    return url.userInfo().isEmpty() && RemoteOCRProvider::isSecureEndpoint(url);
}

// Fields holding only spaces count as empty, in line with draftModel, which stores the trimmed
// text.
bool PreferencesCustomOCRModelSheet::isInputValid() const {
    return !trimmed(m_name->text()).isEmpty() && !trimmed(m_modelIdentifier->text()).isEmpty() &&
           isValidBaseURL(m_baseURL->text());
}

CustomOCRModel PreferencesCustomOCRModelSheet::draftModel() const {
    CustomOCRModel model;
    // A new model keeps m_newID through all drafts, so a second attempt to save writes the key
    // under the same id as the first.
    model.id = m_editing ? m_editing->id : m_newID;
    model.name = trimmed(m_name->text());
    model.baseURL = trimmed(m_baseURL->text());
    model.modelIdentifier = trimmed(m_modelIdentifier->text());
    const QString prompt = trimmed(m_prompt->toPlainText());
    // An empty prompt is stored as no prompt at all, not as an empty text.
    model.prompt = prompt.isEmpty() ? std::nullopt : std::optional<QString>(prompt);
    // Tells only whether a key was stored before; a key typed now counts once save has written it
    // to the keyring.
    model.hasAPIKey = m_editing && m_editing->hasAPIKey;
    model.createdAt = m_editing ? m_editing->createdAt : m_createdAt;
    model.updatedAt = QDateTime::currentDateTimeUtc();
    return model;
}

void PreferencesCustomOCRModelSheet::updateButtons() {
    const bool valid = isInputValid();
    // A running test blocks another test but not saving, so Save depends on the input alone.
    m_test->setEnabled(valid && !m_isTesting);
    m_save->setEnabled(valid);
}

// Serves both the test message and the save error: green for success, red for failure. An empty
// text hides the label.
void PreferencesCustomOCRModelSheet::showOutcome(QLabel* label, bool success, const QString& text) {
    const QColor color = success ? QColor(52, 199, 89) : QColor(255, 59, 48);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

std::optional<QString> PreferencesCustomOCRModelSheet::keyForTest() {
    // A typed key wins whatever the address is, since the user has just entered it for this test.
    const QString typed = trimmed(m_apiKey->text());
    if (!typed.isEmpty())
        return typed;
    // The saved key goes only to the server it was saved for: a changed address is tested
    // with the key typed again.
    if (!m_editing || !sameServer(m_editing->baseURL, m_baseURL->text()))
        return std::nullopt;
    const auto stored = m_keychain.readKey(m_editing->id);
    // A keyring that cannot be read is treated like a missing key, so the test goes on without
    // one.
    return stored ? *stored : std::nullopt;
}

QCoro::Task<void> PreferencesCustomOCRModelSheet::testConnection() {
    // The method is public, so it checks again what the disabled button already prevents.
    if (!isInputValid() || m_isTesting)
        co_return;
    m_isTesting = true;
    // Clears the earlier result, so that testSucceeded has no value while the new test runs.
    m_testSucceeded.reset();
    m_testMessage->hide();
    m_test->setText(QStringLiteral("…"));
    updateButtons();
    QPointer<PreferencesCustomOCRModelSheet> self(this);
    // The key store, the provider and the task are named locals in the coroutine frame, so they
    // last through the wait. The key and the draft are taken before it, so edits made during the
    // test do not change what is tested.
    EphemeralOCRKeychainStore key(keyForTest());
    RemoteOCRProvider provider(draftModel(), key, m_session, 60);
    auto exchange = provider.testConnection();
    const auto outcome = co_await exchange;
    // A sheet closed meanwhile shows nothing.
    if (!self)
        co_return;
    // Reset before updateButtons, which would otherwise leave the test button disabled.
    m_isTesting = false;
    m_testSucceeded = outcome.has_value();
    m_test->setText(L10n::mnemonicSafe(L10n::PreferencesCapture::ocrModelTestConnection()));
    showOutcome(m_testMessage, *m_testSucceeded, ocrConnectionTestMessage(outcome));
    updateButtons();
    Q_EMIT testFinished();
}

// Each early return leaves the dialog open with the fields as typed, so the user can correct them
// and try again.
void PreferencesCustomOCRModelSheet::save() {
    if (!isInputValid())
        return;
    m_saveError->hide();
    CustomOCRModel model = draftModel();
    // An empty key field skips the keyring step and leaves hasAPIKey as draftModel set it.
    const QString key = trimmed(m_apiKey->text());
    // Checked before the keyring is touched, so no key is written for a model that is gone.
    if (m_editing && !m_store.model(m_editing->id)) {
        // Removed from the list while the sheet was open: nothing is written, and the user is told.
        showOutcome(m_saveError, false, L10n::PreferencesCapture::ocrModelSheetModelRemoved());
        return;
    }
    // The key first: when the keyring refuses it, neither a new model nor an edit is stored.
    if (!key.isEmpty()) {
        if (const auto saved = m_keychain.saveKey(key, model.id); !saved) {
            showOutcome(m_saveError, false, saved.error().localizedDescription());
            logWarning(DiagnosticLogCategory::ocr, QStringLiteral("Custom OCR model key was not saved"),
                       LogContext{{QStringLiteral("error"), saved.error().localizedDescription()}});
            return;
        }
        model.hasAPIKey = true;
    }
    if (m_editing)
        m_store.update(model);
    else
        m_store.add(model);
    // Reached only when nothing was refused; it closes the dialog with the accepted result.
    accept();
}

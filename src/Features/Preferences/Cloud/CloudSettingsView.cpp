/*
 * Builds the Cloud pane from the current state and connects it to the models behind it. rebuild()
 * replaces all sections at once, choosing between the hosted sections, the credential form and the
 * summary of saved storage, while updateFormRows() only adjusts existing rows as the user types.
 * Requests for edit, import and export pass through CloudSettingsModel, whose changed() brings
 * them to followModel(), which opens the matching gate, dialog or sheet. Many rebuilds and sheets
 * are put off with a zero timer, so that the signal that asked for them ends first. Answers from
 * sheets and choosers arrive later and hold a QPointer to the view.
 */
#include "CloudSettingsView.h"
#include "CloudSettingsSheets.h"
#include "CloudStatCard.h"
#include "CloudUsageFooter.h"
#include "CloudUsageStatusRows.h"

#include "Features/Preferences/Components/ComboSettingBinding.h"
#include "Features/Preferences/Components/SettingRow.h"
#include "Features/Preferences/Components/SettingsForm.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Services/Cloud/CloudManager.h"
#include "Services/Cloud/CloudUploadFloatingPosition.h"
#include "Services/Cloud/CloudUsageService.h"
#include "Services/Cloud/ZelkCloudAPI.h"
#include "Shared/Components/ActivitySpinner.h"
#include "Shared/Components/SheetMessageBox.h"
#include "Shared/Extensions/ByteCountFormatter.h"
#include "Shared/Localization/L10n.h"
#include "Shared/Localization/Texts/CloudSettings.h"
#include "Shared/Localization/Texts/CloudTransfer.h"
#include "Shared/Localization/Texts/CloudUsage.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Styles/DesignTokens.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int fieldWidth = 240;
constexpr int revealWidth = 26;

// textEdited reports typing only, so text set by code is not written back. The field is also the
// context of its connection, so `write` is not called once the field is gone.
QLineEdit* field(const QString& text, const std::function<void(const QString&)>& write,
                 const QString& placeholder = {}) {
    auto* edit = new QLineEdit(text);
    edit->setFixedWidth(fieldWidth);
    edit->setPlaceholderText(placeholder);
    QObject::connect(edit, &QLineEdit::textEdited, edit, write);
    return edit;
}

void addFieldRow(QWidget* section, const QString& icon, const QString& title, std::optional<QString> tooltip,
                 QWidget* control) {
    SettingsForm::addRow(section, new SettingRow(icon, title, std::nullopt, std::move(tooltip), control));
}

} // namespace

// The make functions return a new object on each call. Only the password gates stay linked,
// through the failure count that CloudPasswordGateModel::standard() shares among them.
CloudSettingsView::Dependencies CloudSettingsView::standard() {
    Dependencies deps;
    deps.manager = &CloudManager::shared();
    deps.usage = &CloudUsageService::shared();
    deps.defaults = &UserDefaults::standard();
    deps.makeForm = [] { return CloudCredentialFormModel::make(CloudCredentialFormModel::standard()); };
    deps.makeModel = [] { return CloudSettingsModel::make(CloudSettingsModel::standard()); };
    deps.makeGate = [] { return CloudPasswordGateModel::make(CloudPasswordGateModel::standard()); };
    deps.chooseArchive = [](QWidget* parent, const std::function<void(QUrl)>& chosen) {
        auto* panel = new QFileDialog(parent, L10n::CloudTransfer::importTitle());
        panel->setFileMode(QFileDialog::ExistingFile);
        panel->setLabelText(QFileDialog::LookIn, L10n::CloudTransfer::chooserMessage());
        // The second pattern lets the user pick an archive that was renamed without its extension.
        panel->setNameFilters(
            {QStringLiteral("*.") + CloudCredentialTransferService::archiveExtension, QStringLiteral("*")});
        // A cancelled chooser gives an empty list and `chosen` is not called at all, so callers
        // must not wait for an answer.
        SheetMessageBox::openPanel(panel, parent, [chosen](const QList<QUrl>& urls) {
            if (!urls.isEmpty())
                chosen(urls.first());
        });
    };
    deps.makeImportSheet = [](const QUrl& file) {
        return CloudImportSheetModel::make(file, CloudImportSheetModel::standardImport());
    };
    deps.makeExportSheet = [](const CloudCredentialTransferPayload& payload) {
        return CloudExportSheetModel::make(payload, CloudExportSheetModel::standard());
    };
    deps.confirmReset = [](QWidget* parent, const std::function<void(bool)>& answered) {
        auto* box =
            new QMessageBox(QMessageBox::Warning, L10n::CloudSettings::resetConfigurationTitle(),
                            L10n::CloudSettings::resetConfigurationMessage(), QMessageBox::NoButton, parent);
        QPushButton* reset = box->addButton(L10n::CloudSettings::reset(), QMessageBox::DestructiveRole);
        box->addButton(L10n::Common::cancel(), QMessageBox::RejectRole);
        box->setWindowModality(Qt::WindowModal);
        // Only a press on the reset button itself answers true; whatever else closes the box
        // counts as a refusal.
        SheetMessageBox::open(box, parent,
                              [reset, answered](QAbstractButton* clicked) { answered(clicked == reset); });
    };
    return deps;
}

CloudSettingsView::CloudSettingsView(Dependencies deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_model = m_deps.makeModel();
    connect(m_model.get(), &CloudSettingsModel::changed, this, &CloudSettingsView::followModel);
    // These two calls come before the connections below, so a signal they send cannot trigger a
    // rebuild ahead of the first one.
    m_deps.manager->refreshCloudSummaryForDisplay();
    m_deps.usage->hydrateCachedUsageIfAvailable();
    // The saved summary follows the manager; an open form keeps what the user typed.
    connect(m_deps.manager, &CloudManager::stateChanged, this, [this] {
        if (!m_formOpen)
            rebuild();
    });
    connect(m_deps.usage, &CloudUsageService::changed, this, [this] {
        if (!m_formOpen)
            rebuild();
    });
    rebuild();
    // Only the hosted mode asks for usage here. The pane is already built from what was cached,
    // and a later answer arrives through the usage service's changed().
    if (m_deps.manager->storageMode() == CloudStorageMode::zelkCloud)
        m_deps.usage->fetchZelkCloudUsage();
}

QString CloudSettingsView::hostedByteCount(qint64 bytes) {
    // The C locale keeps the figures in one notation, whatever the system language is.
    return ByteCountFormatter::string(bytes, ByteCountFormatter::Base::binary, QLocale::c());
}

void CloudSettingsView::rebuild() {
    // A signal from one of the old form's own widgets may still be running, so the old form is
    // deleted from the event loop and not at once. Typed values survive, because the fields write
    // them into m_formModel, which is kept when the widgets are replaced.
    if (m_form)
        m_form->deleteLater();
    m_form = new SettingsForm(this);
    layout()->addWidget(m_form);

    QWidget* destination = m_form->addSection(L10n::CloudSettings::storageModeTitle());
    auto* group = new QButtonGroup(m_form);
    const CloudStorageMode mode = m_deps.manager->storageMode();
    for (const auto& [value, title, description] :
         {std::tuple{CloudStorageMode::zelkCloud, L10n::CloudSettings::storageModeZelkCloud(),
                     L10n::CloudSettings::storageModeZelkCloudDescription()},
          std::tuple{CloudStorageMode::custom, L10n::CloudSettings::storageModeCustom(),
                     L10n::CloudSettings::storageModeCustomDescription()}}) {
        auto* row = new QWidget;
        auto* rowLayout = new QVBoxLayout(row);
        auto* radio = new QRadioButton(title);
        // Checked before toggled is connected, so setting up the current mode does not run the
        // handler below.
        radio->setChecked(value == mode);
        group->addButton(radio);
        rowLayout->addWidget(radio);
        rowLayout->addWidget(CloudSettingsSheets::note(description, QStringLiteral("palette(mid)")));
        SettingsForm::addRow(destination, row);
        connect(radio, &QRadioButton::toggled, this, [this, value](bool on) {
            // Switching modes makes both radio buttons emit toggled, one with false and one with
            // true; only the one turned on acts. The comparison skips a mode that is already in
            // force.
            if (!on || m_deps.manager->storageMode() == value)
                return;
            m_deps.manager->setStorageMode(value);
            // While a form is open, the stateChanged handler in the constructor leaves the pane
            // alone, so the switch asks for its own rebuild. The zero timer lets this button's
            // signal finish before its form is replaced.
            QTimer::singleShot(0, this, &CloudSettingsView::rebuild);
            if (value == CloudStorageMode::zelkCloud)
                m_deps.usage->fetchZelkCloudUsage();
        });
    }

    if (mode == CloudStorageMode::zelkCloud) {
        buildHostedSections(m_form);
    } else {
        // Without saved storage there is nothing to summarise, so the form opens by itself.
        if (!m_deps.manager->isCustomStorageConfigured())
            m_formOpen = true;
        if (m_formOpen)
            buildForm(m_form);
        else
            buildSummary(m_form);
    }
    // Added last and in both storage modes, since the position of the uploads window does not
    // depend on where files go.
    buildUploadsWindowSection(m_form);
}

void CloudSettingsView::buildUploadsWindowSection(SettingsForm* form) {
    using namespace L10n::CloudSettings;
    QWidget* section = form->addSection(uploadsWindowSection());
    auto* picker = new QComboBox;
    picker->setAccessibleName(uploadsWindowPositionTitle());
    const std::pair<CloudUploadFloatingPosition, QString> positions[] = {
        {CloudUploadFloatingPosition::top, uploadsWindowPositionTop()},
        {CloudUploadFloatingPosition::center, uploadsWindowPositionCenter()},
        {CloudUploadFloatingPosition::bottom, uploadsWindowPositionBottom()}};
    QList<QPair<QString, QString>> choices;
    // Each choice pairs the translated title with the raw string of the position, so the stored
    // setting does not change with the language.
    for (const auto& [position, title] : positions)
        choices.append({title, toRaw(position)});
    new ComboSettingBinding(*m_deps.defaults, CloudUploadFloatingPositions::setting, choices, picker);
    picker->setFixedWidth(140);
    SettingsForm::addRow(section, new SettingRow(QStringLiteral("rectangle.center.inset.filled"),
                                                 uploadsWindowPositionTitle(),
                                                 uploadsWindowPositionDescription(), std::nullopt, picker));
}

void CloudSettingsView::buildHostedSections(SettingsForm* form) {
    QWidget* expiry = form->addSection(L10n::CloudSettings::expireTime());
    auto* picker = new QComboBox;
    // Offers only the times that the hosted service lists, whereas the form for custom storage
    // offers every CloudExpireTime.
    for (CloudExpireTime time : ZelkCloudAPI::expireTimeOptions()) {
        // The enum value travels as item data and is cast back in the handler, so the order of the
        // items carries no meaning.
        picker->addItem(CloudExpire::displayName(time), int(time));
        if (time == m_deps.manager->zelkCloudExpireTime())
            picker->setCurrentIndex(picker->count() - 1);
    }
    // activated fires for a choice by the user and not for setCurrentIndex(), so preselecting the
    // saved time does not write it again.
    connect(picker, &QComboBox::activated, this, [this, picker](int index) {
        m_deps.manager->setZelkCloudExpireTime(CloudExpireTime(picker->itemData(index).toInt()));
    });
    SettingsForm::addRow(expiry, new SettingRow(QStringLiteral("clock"), L10n::CloudSettings::expireTime(),
                                                L10n::CloudSettings::zelkCloudExpireDescription(),
                                                std::nullopt, picker));

    QWidget* usage = form->addSection(L10n::CloudUsage::zelkCloudSection());
    CloudUsageService& service = *m_deps.usage;
    // Figures, when there are some, take precedence over the loading row. During a refresh the old
    // ones stay in view and only the footer shows that work is going on.
    if (const auto& report = service.zelkCloudUsage()) {
        auto* block = new QWidget;
        auto* column = new QVBoxLayout(block);
        column->setContentsMargins(0, 4, 0, 4);
        column->setSpacing(6);
        auto* storageLine = new QHBoxLayout;
        auto* symbol = new QLabel;
        symbol->setPixmap(QPixmap::fromImage(
            SymbolImage::image(u"externaldrive", 12, PlatformColors::primary(), block->devicePixelRatioF())));
        storageLine->addWidget(symbol);
        auto* storage = new QLabel(L10n::CloudUsage::storage());
        storage->setFont(Typography::systemFont(12));
        storageLine->addWidget(storage);
        storageLine->addStretch(1);
        auto* used = new QLabel(L10n::CloudUsage::storageUsedOfQuota(hostedByteCount(report->totalBytes),
                                                                     hostedByteCount(report->quotaBytes)));
        used->setObjectName(QStringLiteral("hostedStorageUsed"));
        used->setFont(Typography::systemFont(12, QFont::Medium));
        storageLine->addWidget(used);
        column->addLayout(storageLine);
        // The bar counts in kibibytes: a quota of several terabytes does not fit an int.
        auto* bar = new QProgressBar;
        bar->setObjectName(QStringLiteral("hostedUsageBar"));
        bar->setTextVisible(false);
        bar->setMaximumHeight(6);
        // A quota of 10 GiB gives 10737418240 / 1024 + 1 = 10485761 as the maximum. The added 1
        // and the lower bound on the quota matter for a quota of zero: the range becomes 0 to 1,
        // where 0 to 0 would turn the bar into a busy indicator.
        bar->setRange(0, int(std::min<qint64>(std::max<qint64>(report->quotaBytes, 1) / 1024 + 1, INT_MAX)));
        // Usage beyond the quota is cut to the quota, since QProgressBar ignores a value outside
        // its range. With 5 GiB used of 10 GiB the value is 5242880, about half of the maximum.
        bar->setValue(
            int(std::min<qint64>(std::min(report->totalBytes, report->quotaBytes) / 1024, bar->maximum())));
        column->addWidget(bar);
        SettingsForm::addRow(usage, block);
        SettingsForm::addRow(
            usage, CloudStatCard::grid(
                       {{QStringLiteral("doc.on.doc"), L10n::CloudUsage::files(),
                         QString::number(report->objectCount)},
                        {QStringLiteral("arrow.up.circle"), L10n::CloudUsage::uploadsToday(),
                         QStringLiteral("%1 / %2").arg(report->uploadsToday).arg(report->dailyUploadLimit)},
                        {QStringLiteral("arrow.up.doc"), L10n::CloudUsage::maxFileSize(),
                         hostedByteCount(report->maxUploadBytes)}},
                       3));
    } else if (service.isLoadingZelkCloudUsage()) {
        SettingsForm::addRow(usage, CloudUsageStatusRows::loading());
    }
    // Independent of the branches above: after a failed refresh the error appears below the older
    // figures and does not replace them.
    if (const auto& error = service.zelkCloudUsageError())
        SettingsForm::addRow(usage, CloudUsageStatusRows::error(*error, 11, 11));
    // The footer carries the refresh action, so it is shown after an error too; otherwise a failed
    // first fetch could not be repeated from here.
    if (service.zelkCloudUsage() || service.zelkCloudUsageError())
        SettingsForm::addRow(usage, new CloudUsageFooter(service.zelkCloudUsageFetchedAt(),
                                                         service.isLoadingZelkCloudUsage(),
                                                         [this] { m_deps.usage->fetchZelkCloudUsage(); }));
}

void CloudSettingsView::buildForm(SettingsForm* form) {
    // The form model is made once and reused by later rebuilds, so a change of provider or an
    // import does not lose what was typed. It is dropped on save, on cancel and when a new edit
    // begins, and the next call then starts afresh.
    if (!m_formModel) {
        m_formModel = m_deps.makeForm();
        m_formModel->refreshPasswordState();
        // An imported payload takes the place of the saved configuration. Loading both would let
        // the saved values, which arrive later, overwrite the imported ones.
        if (m_importedPayload)
            m_formModel->applyImportedPayload(*m_importedPayload);
        else if (m_deps.manager->isCustomStorageConfigured())
            m_formModel->loadExistingConfig();
    }
    CloudCredentialFormModel* model = m_formModel.get();
    // Tells an edit of saved storage from a first set-up. It decides about the import section, the
    // password section and the Cancel button.
    const bool editing = m_deps.manager->isCustomStorageConfigured();
    // The form lives on past this view while its save runs; the view answers only while it exists.
    model->onSave = [view = QPointer<CloudSettingsView>(this)] {
        if (!view)
            return;
        // The state is cleared before rebuild(), which reads m_formOpen to choose the summary over
        // the form. The payload goes too, or the next form would be filled from it again.
        view->m_formOpen = false;
        view->m_formModel.reset();
        view->m_importedPayload.reset();
        view->rebuild();
    };
    // buildForm() runs again for the same model after each rebuild. Without this line every pass
    // would add another connection, and one changed() would update the rows several times.
    disconnect(model, nullptr, this, nullptr);
    connect(model, &CloudCredentialFormModel::changed, this, &CloudSettingsView::updateFormRows);
    // The fields are made from the model's values: the saved ones, once read, make them anew.
    connect(model, &CloudCredentialFormModel::savedValuesLoaded, this, [this, model] {
        // The saved values may arrive after the user has cancelled or begun another edit.
        // Comparing the model with the current one drops such a late answer.
        if (m_formOpen && m_formModel.get() == model)
            QTimer::singleShot(0, this, &CloudSettingsView::rebuild);
    });

    if (m_importedPayload) {
        QWidget* notice = form->addSection(QString());
        SettingsForm::addRow(notice,
                             CloudSettingsSheets::note(L10n::CloudTransfer::importedCredentialsLoaded(),
                                                       QStringLiteral("palette(mid)")));
    }
    // Only a first set-up offers import inside the form; with saved storage the summary has its
    // own import button, which leads through the password gate.
    if (!editing) {
        QWidget* transfer = form->addSection(L10n::CloudSettings::transferSection());
        auto* importButton = new QPushButton(L10n::CloudSettings::importEncryptedArchive());
        connect(importButton, &QPushButton::clicked, this, &CloudSettingsView::startImport);
        SettingsForm::addRow(transfer, importButton);
        SettingsForm::addRow(
            transfer, CloudSettingsSheets::note(L10n::CloudSettings::importEncryptedArchiveDescription(),
                                                QStringLiteral("palette(mid)")));
    }
    QWidget* provider = form->addSection(L10n::CloudSettings::providerSection());
    auto* providerPicker = new QComboBox;
    providerPicker->setFixedWidth(fieldWidth);
    for (CloudProviderType type :
         {CloudProviderType::awsS3, CloudProviderType::cloudflareR2, CloudProviderType::googleDrive}) {
        providerPicker->addItem(CloudProviders::displayName(type), int(type));
        if (type == model->providerType)
            providerPicker->setCurrentIndex(providerPicker->count() - 1);
    }
    // The provider decides which sections exist, so the form is built anew and not adjusted.
    // Values typed for the other provider stay in the model and reappear when the user switches
    // back.
    connect(providerPicker, &QComboBox::activated, this, [this, model, providerPicker](int index) {
        model->providerType = CloudProviderType(providerPicker->itemData(index).toInt());
        QTimer::singleShot(0, this, &CloudSettingsView::rebuild);
    });
    addFieldRow(provider, QStringLiteral("cloud"), L10n::CloudSettings::provider(),
                L10n::CloudSettings::providerTooltip(), providerPicker);

    // One reveal toggle shows both secret fields.
    QList<QLineEdit*> secrets;
    // Returns both widgets because the caller needs both: the box goes into the row, while the
    // accessible name belongs on the line edit inside it. The toggle made here changes the echo
    // mode of its own field.
    const auto secretField = [&](const QString& text, const std::function<void(const QString&)>& write) {
        auto* box = new QWidget;
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        QLineEdit* edit = field(text, write);
        edit->setEchoMode(QLineEdit::Password);
        auto* reveal = new QToolButton;
        reveal->setCheckable(true);
        // The field and its toggle together are as wide as a plain field: one column of fields.
        reveal->setFixedWidth(revealWidth);
        // With the current numbers the field gets 240 - 26 - 6 = 208 pixels, and field, gap and
        // toggle add up to 240 again. This overrides the full width that field() has set.
        edit->setFixedWidth(fieldWidth - revealWidth - row->spacing());
        reveal->setAccessibleName(L10n::CloudSettings::showSecret());
        reveal->setToolTip(L10n::CloudSettings::showSecret());
        // The icon is drawn into a pixmap with the palette colour and pixel ratio of the moment,
        // so it has to be made again for each state; the toggle handler calls this with the new
        // one.
        const auto symbol = [reveal](bool shown) {
            reveal->setIcon(QIcon(QPixmap::fromImage(SymbolImage::image(
                shown ? u"eye.slash" : u"eye", 14, reveal->palette().color(QPalette::ButtonText),
                reveal->devicePixelRatioF()))));
        };
        symbol(false);
        connect(reveal, &QToolButton::toggled, edit, [edit, symbol](bool on) {
            edit->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
            symbol(on);
        });
        row->addWidget(edit);
        row->addWidget(reveal);
        secrets << edit;
        return std::pair{box, edit};
    };

    // Google Drive is set up with a client ID, a client secret, an authorization and a folder. The
    // other providers share the key and bucket form in the else branch.
    if (model->providerType == CloudProviderType::googleDrive) {
        QWidget* credentials = form->addSection(L10n::CloudSettings::googleCredentialsSection());
        // The handler stores the text and then calls updateFormRows(), because both the save and
        // the authorize button depend on what has been entered.
        QLineEdit* id = field(model->googleClientId, [this, model](const QString& t) {
            model->googleClientId = t;
            updateFormRows();
        });
        id->setAccessibleName(L10n::CloudSettings::googleClientId());
        addFieldRow(credentials, QStringLiteral("person.badge.key"), L10n::CloudSettings::googleClientId(),
                    std::nullopt, id);
        auto [secretBox, secret] = secretField(model->googleClientSecret, [this, model](const QString& t) {
            model->googleClientSecret = t;
            updateFormRows();
        });
        secret->setAccessibleName(L10n::CloudSettings::googleClientSecret());
        addFieldRow(credentials, QStringLiteral("lock"), L10n::CloudSettings::googleClientSecret(),
                    std::nullopt, secretBox);
        SettingsForm::addRow(credentials, CloudSettingsSheets::note(L10n::CloudSettings::googleSetupGuide(),
                                                                    QStringLiteral("palette(mid)")));

        QWidget* auth = form->addSection(L10n::CloudSettings::googleAuthSection());
        auto* authRow = new QWidget;
        auto* authLayout = new QHBoxLayout(authRow);
        auto* authorize = new QPushButton;
        connect(authorize, &QPushButton::clicked, this, [model] { model->startGoogleAuthorization(); });
        // Kept as a member so that updateFormRows() can follow the authorization while it runs,
        // without building the form again.
        m_authorizeButton = authorize;
        m_connectedAs = CloudSettingsSheets::note({}, QStringLiteral("palette(mid)"));
        authLayout->addWidget(authorize);
        authLayout->addWidget(m_connectedAs);
        authLayout->addStretch();
        SettingsForm::addRow(auth, authRow);

        QWidget* folder = form->addSection(L10n::CloudSettings::googleFolderSection());
        // The placeholder shows the default folder name once the field is emptied; buildSummary()
        // falls back to the same name for an empty saved one.
        addFieldRow(folder, QStringLiteral("folder"), L10n::CloudSettings::googleFolderName(), std::nullopt,
                    field(
                        model->googleFolderName, [model](const QString& t) { model->googleFolderName = t; },
                        CloudCredentialFormModel::defaultFolderName));
        SettingsForm::addRow(folder, CloudSettingsSheets::note(L10n::CloudSettings::googleFolderDescription(),
                                                               QStringLiteral("palette(mid)")));
    } else {
        QWidget* credentials = form->addSection(L10n::CloudSettings::credentialsSection());
        addFieldRow(credentials, QStringLiteral("key"), L10n::CloudSettings::accessKeyID(),
                    L10n::CloudSettings::accessKeyTooltip(),
                    field(model->accessKey, [this, model](const QString& t) {
                        model->accessKey = t;
                        updateFormRows();
                    }));
        auto [secretBox, secret] = secretField(model->secretKey, [this, model](const QString& t) {
            model->secretKey = t;
            updateFormRows();
        });
        secret->setAccessibleName(L10n::CloudSettings::secretAccessKey());
        addFieldRow(credentials, QStringLiteral("lock"), L10n::CloudSettings::secretAccessKey(),
                    L10n::CloudSettings::secretKeyTooltip(), secretBox);

        QWidget* storage = form->addSection(L10n::CloudSettings::storageSection());
        // `value` must be a member of the form model, never a local: the edit handler keeps the
        // reference and writes through it long after buildForm() has returned.
        const auto textRow = [&](const QString& icon, const QString& title, const QString& tooltip,
                                 QString& value) {
            addFieldRow(storage, icon, title, tooltip, field(value, [this, &value](const QString& t) {
                            value = t;
                            updateFormRows();
                        }));
        };
        textRow(QStringLiteral("externaldrive"), L10n::CloudSettings::bucketName(),
                L10n::CloudSettings::bucketTooltip(), model->bucket);
        // Only S3 asks for a region. The endpoint row appears for both providers and writes the
        // same member, but with a tooltip that suits each.
        if (model->providerType == CloudProviderType::awsS3) {
            textRow(QStringLiteral("globe"), L10n::CloudSettings::region(),
                    L10n::CloudSettings::regionTooltip(), model->region);
            textRow(QStringLiteral("server.rack"), L10n::CloudSettings::endpoint(),
                    L10n::CloudSettings::endpointTooltipS3(), model->endpoint);
        } else {
            textRow(QStringLiteral("server.rack"), L10n::CloudSettings::endpoint(),
                    L10n::CloudSettings::endpointTooltipR2(), model->endpoint);
        }
        textRow(QStringLiteral("link"), L10n::CloudSettings::customDomain(),
                L10n::CloudSettings::customDomainTooltip(), model->customDomain);

        QWidget* expiration = form->addSection(L10n::CloudSettings::fileExpirationSection());
        auto* picker = new QComboBox;
        picker->setAccessibleName(L10n::CloudSettings::expireTime());
        for (CloudExpireTime time : EnumCases<CloudExpireTime>::all) {
            picker->addItem(CloudExpire::displayName(time), int(time));
            if (time == model->expireTime)
                picker->setCurrentIndex(picker->count() - 1);
        }
        QLabel* expiryNote = CloudSettingsSheets::note({});
        // Captures the label and the model by value, so the picker's handler can call it after
        // this function has ended. The note changes in place, and a new expiry time needs no
        // rebuild.
        const auto showNote = [expiryNote, model] {
            const bool permanent = CloudExpire::isPermanent(model->expireTime);
            expiryNote->setText(permanent ? L10n::CloudSettings::noLifecycleRuleWarning()
                                          : L10n::CloudSettings::lifecycleRuleInfo());
            expiryNote->setStyleSheet(permanent ? QStringLiteral("color: orange;")
                                                : QStringLiteral("color: palette(mid);"));
        };
        connect(picker, &QComboBox::activated, this, [picker, model, showNote](int index) {
            model->expireTime = CloudExpireTime(picker->itemData(index).toInt());
            showNote();
        });
        // The handler above runs only on a choice, so the note needs this first call to match the
        // preselected time.
        showNote();
        addFieldRow(expiration, QStringLiteral("clock"), L10n::CloudSettings::expireTime(), std::nullopt,
                    picker);
        SettingsForm::addRow(expiration, expiryNote);
    }
    for (QLineEdit* secret : secrets)
        secret->setEchoMode(QLineEdit::Password);

    // The section is left out only when saved storage is edited and a password exists. A first
    // set-up shows it even with a password configured, and so does an edit without one.
    if (!(editing && model->hasExistingPassword)) {
        QWidget* password = form->addSection(L10n::CloudSettings::protectionPasswordSection());
        // Goes through updateFormRows() because the confirmation row is visible only while this
        // field holds text.
        QLineEdit* first = field(
            model->protectionPassword,
            [this, model](const QString& t) {
                model->protectionPassword = t;
                updateFormRows();
            },
            L10n::CloudSettings::optional());
        first->setEchoMode(QLineEdit::Password);
        addFieldRow(password, QStringLiteral("lock.shield"), L10n::CloudSettings::password(),
                    L10n::CloudSettings::passwordTooltip(), first);
        QLineEdit* confirm = field(model->confirmProtectionPassword,
                                   [model](const QString& t) { model->confirmProtectionPassword = t; });
        confirm->setEchoMode(QLineEdit::Password);
        auto* confirmRow =
            new SettingRow(QStringLiteral("lock.rotation"), L10n::CloudSettings::confirmPassword(),
                           std::nullopt, L10n::CloudSettings::confirmPasswordTooltip(), confirm);
        m_confirmRow = confirmRow;
        SettingsForm::addRow(password, confirmRow);
        SettingsForm::addRow(password,
                             CloudSettingsSheets::note(L10n::CloudSettings::protectionRecommendation(),
                                                       QStringLiteral("palette(mid)")));
    }

    QWidget* actions = form->addSection(QString());
    // The three message rows are made in advance and shown or hidden by updateFormRows(). Adding
    // them by a rebuild would replace the field the user is typing in.
    m_errorRow = CloudSettingsSheets::note({}, QStringLiteral("red"));
    m_successRow = CloudSettingsSheets::note(L10n::CloudSettings::connectionVerifiedSuccessfully(),
                                             QStringLiteral("green"));
    m_warningRow =
        CloudSettingsSheets::note(L10n::CloudSettings::limitedPermissionsWarning(), QStringLiteral("orange"));
    SettingsForm::addRow(actions, m_errorRow);
    SettingsForm::addRow(actions, m_successRow);
    SettingsForm::addRow(actions, m_warningRow);
    auto* buttons = new QWidget;
    auto* buttonLayout = new QHBoxLayout(buttons);
    auto* save = new QPushButton;
    connect(save, &QPushButton::clicked, this, [model] { model->handleSave(); });
    m_saveButton = save;
    buttonLayout->addWidget(save);
    // Cancel needs a saved storage to go back to, so a first set-up has no such button.
    if (editing) {
        auto* cancel = new QPushButton(L10n::Common::cancel());
        connect(cancel, &QPushButton::clicked, this, [this] {
            // With the form closed, the model dropped and the import forgotten, the rebuild shows
            // the summary, and nothing typed returns at the next edit.
            m_formOpen = false;
            m_formModel.reset();
            m_importedPayload.reset();
            QTimer::singleShot(0, this, &CloudSettingsView::rebuild);
        });
        buttonLayout->addWidget(cancel);
    }
    buttonLayout->addStretch();
    SettingsForm::addRow(actions, buttons);
    // The rows above were created without regard to the model's state; this call gives them their
    // first texts and visibility.
    updateFormRows();
}

void CloudSettingsView::updateFormRows() {
    CloudCredentialFormModel* model = m_formModel.get();
    // Edit handlers and the model's signal can both lead here. After a save or cancel there is no
    // form model, and before the first form is complete there is no save button; in either case no
    // row is touched.
    if (!model || !m_saveButton)
        return;
    m_errorRow->setText(model->validationError.value_or(QString()));
    m_errorRow->setVisible(model->validationError.has_value());
    m_successRow->setVisible(model->validationSuccess);
    m_warningRow->setVisible(model->showLimitedPermissionWarning);
    m_saveButton->setText(L10n::mnemonicSafe(model->isValidating ? L10n::CloudSettings::testing()
                                                                 : L10n::CloudSettings::saveAndTest()));
    // Blocked during a test so that it cannot be started twice, and during loading because the
    // fields do not yet hold the saved values.
    m_saveButton->setEnabled(model->isFormValid() && !model->isValidating && !model->isLoadingSaved);
    // Nothing is typed over values still being read.
    if (m_form)
        m_form->setEnabled(!model->isLoadingSaved);
    // The row is missing when the password section was left out, hence the test.
    if (m_confirmRow)
        m_confirmRow->setVisible(!model->protectionPassword.isEmpty());
    // Present only after a form for Google Drive was built; the other providers have no
    // authorization row.
    if (m_authorizeButton) {
        // A running authorization is shown ahead of an earlier success, so authorizing a second
        // time is visible on the button.
        m_authorizeButton->setText(model->isAuthorizing          ? L10n::CloudSettings::googleAuthorizing()
                                   : model->authorizationSuccess ? L10n::CloudSettings::googleAuthorized()
                                                                 : L10n::CloudSettings::googleAuthorize());
        m_authorizeButton->setEnabled(model->canAuthorize());
        m_connectedAs->setText(model->googleUserEmail.isEmpty()
                                   ? QString()
                                   : L10n::CloudSettings::googleConnectedAs(model->googleUserEmail));
    }
    if (model->showSkipPasswordWarning) {
        // Cleared before the box opens, because this method runs on every changed() and would
        // otherwise open one more box each time.
        model->showSkipPasswordWarning = false;
        auto* box = new QMessageBox(QMessageBox::Warning, L10n::CloudSettings::proceedWithoutPasswordTitle(),
                                    L10n::CloudSettings::proceedWithoutPasswordMessage(),
                                    QMessageBox::NoButton, this);
        QPushButton* skip = box->addButton(L10n::CloudSettings::skip(), QMessageBox::DestructiveRole);
        box->addButton(L10n::CloudSettings::setPassword(), QMessageBox::RejectRole);
        box->setWindowModality(Qt::WindowModal);
        // The box can stay open while the form behind it is cancelled or replaced. The weak
        // pointer neither keeps that form alive nor lets Skip save a form that is gone.
        SheetMessageBox::open(box, this, [skip, form = std::weak_ptr(m_formModel)](QAbstractButton* clicked) {
            if (const auto kept = form.lock(); kept && clicked == skip)
                kept->skipPasswordAndSave();
        });
    }
}

// Reads cached configuration and usage only and starts no fetch, so it can run on every change of
// the manager or the usage service.
void CloudSettingsView::buildSummary(SettingsForm* form) {
    CloudManager& manager = *m_deps.manager;
    const auto& config = manager.cachedConfiguration();
    // The value goes into the slot that other rows use for their description. There is nothing to
    // operate here, so an empty widget stands in as the control.
    const auto row = [](QWidget* section, const QString& icon, const QString& title, const QString& value) {
        SettingsForm::addRow(section, new SettingRow(icon, title, value, std::nullopt, new QWidget));
    };
    // The usage section is left out for Google Drive; without a cached configuration it is still
    // shown.
    if (!config || config->providerType != CloudProviderType::googleDrive) {
        QWidget* stats = form->addSection(L10n::CloudUsage::cloudStatus());
        const CloudUsageService& usage = *m_deps.usage;
        const auto& info = usage.usageInfo();
        const QString dash(QChar(0x2014));
        // A lambda, so the cards are created only in the branches that place them. Without usage
        // data the figures become dashes, and the lifecycle card reads as none.
        const auto grid = [&] {
            return CloudStatCard::grid(
                {{QStringLiteral("externaldrive"), L10n::CloudUsage::storage(),
                  info ? info->formattedStorage() : dash},
                 {QStringLiteral("doc.on.doc"), L10n::CloudUsage::objects(),
                  info ? QString::number(info->objectCount) : dash},
                 {QStringLiteral("clock.arrow.circlepath"), L10n::CloudUsage::lifecycle(),
                  info && info->lifecycleRuleDays ? L10n::CloudUsage::daysExpire(*info->lifecycleRuleDays)
                                                  : L10n::CloudUsage::none()},
                 {QStringLiteral("dollarsign.circle"), L10n::CloudUsage::estimatedCostPerMonth(),
                  info ? usage.estimatedMonthlyCost() : dash}},
                2);
        };
        // The branches go by whether figures exist. Loading or an error takes over the section
        // only when there are none; otherwise the cards stay and the state shows in the footer or
        // in a line below.
        if (usage.isLoading() && !info) {
            SettingsForm::addRow(stats, CloudUsageStatusRows::loading());
        } else if (usage.error() && !info) {
            QWidget* line = CloudUsageStatusRows::error(*usage.error(), 12, 11);
            // With saved storage the error stands above a grid of dashes, which keeps the shape of
            // the section; without it the error stands alone.
            if (manager.isCustomStorageConfigured()) {
                auto* block = new QWidget;
                auto* column = new QVBoxLayout(block);
                column->setContentsMargins(0, 0, 0, 0);
                column->setSpacing(6);
                column->addWidget(line);
                column->addWidget(grid());
                SettingsForm::addRow(stats, block);
            } else {
                line->layout()->setContentsMargins(0, 4, 0, 4);
                SettingsForm::addRow(stats, line);
            }
        } else {
            SettingsForm::addRow(stats, grid());
            // Stays empty until usage has been fetched once, which tells the footer that there is
            // no time to show.
            std::optional<QDateTime> fetchedAt;
            if (info)
                fetchedAt = info->fetchedAt;
            SettingsForm::addRow(stats, new CloudUsageFooter(fetchedAt, usage.isLoading(),
                                                             [this] { startUsageRefresh(*m_deps.usage); }));
            if (usage.error() && info) {
                QWidget* line = CloudUsageStatusRows::error(*usage.error(), 11, 10);
                line->layout()->setContentsMargins(0, 2, 0, 0);
                SettingsForm::addRow(stats, line);
            }
        }
    }
    QWidget* summary = form->addSection(L10n::CloudSettings::providerSection());
    if (config) {
        const QString name = CloudProviders::displayName(config->providerType);
        if (config->providerType == CloudProviderType::googleDrive) {
            // For Google Drive the bucket member holds the folder name, and an empty one is shown
            // as the default folder.
            row(summary, QStringLiteral("cloud.fill"), name,
                config->bucket.isEmpty() ? CloudCredentialFormModel::defaultFolderName : config->bucket);
            row(summary, QStringLiteral("checkmark.seal.fill"), L10n::CloudSettings::googleAuthorized(),
                L10n::CloudSettings::storedSecurelyInKeychain());
        } else {
            row(summary, QStringLiteral("cloud.fill"), name,
                L10n::CloudSettings::bucketDescription(config->bucket));
            // Only the masked form of the access key is shown, and likewise of the endpoint below;
            // the secret key has no row at all.
            row(summary, QStringLiteral("key.fill"), L10n::CloudSettings::accessKey(),
                manager.cachedMaskedAccessKey());
            if (!config->region.isEmpty() && config->providerType == CloudProviderType::awsS3)
                row(summary, QStringLiteral("globe"), L10n::CloudSettings::region(), config->region);
            // An endpoint that is absent and one that is an empty string count the same: no row.
            // The custom domain below is treated alike.
            if (config->endpoint && !config->endpoint->isEmpty())
                row(summary, QStringLiteral("server.rack"), L10n::CloudSettings::endpoint(),
                    manager.maskedEndpoint());
            row(summary, QStringLiteral("clock"), L10n::CloudSettings::expireTime(),
                CloudExpire::displayName(config->expireTime));
            if (config->customDomain && !config->customDomain->isEmpty())
                row(summary, QStringLiteral("link"), L10n::CloudSettings::customDomain(),
                    *config->customDomain);
        }
    }
    auto* buttons = new QWidget;
    auto* layout = new QHBoxLayout(buttons);
    auto* edit = new QPushButton(L10n::CloudSettings::edit());
    connect(edit, &QPushButton::clicked, this, &CloudSettingsView::beginEditing);
    auto* importButton = new QPushButton(L10n::Common::importAction());
    connect(importButton, &QPushButton::clicked, this, &CloudSettingsView::startImport);
    auto* exportButton = new QPushButton(L10n::Common::exportAction());
    // Export goes through the model for the password check; followModel() opens the sheet once the
    // payload has been read.
    connect(exportButton, &QPushButton::clicked, this, [this] {
        m_model->beginProtectedAction(CloudSettingsModel::ProtectedAction::exportCredentials);
    });
    auto* reset = new QPushButton(L10n::CloudSettings::reset());
    // Reset is the one button that does not pass the password gate. It rests on its own
    // confirmation, and the gate itself offers it to a user who forgot the password.
    connect(reset, &QPushButton::clicked, this, &CloudSettingsView::requestReset);
    layout->addWidget(edit);
    layout->addWidget(importButton);
    layout->addWidget(exportButton);
    layout->addWidget(reset);
    layout->addStretch();
    SettingsForm::addRow(summary, buttons);
    m_summaryButtons = buttons;
    // A rebuild during an export makes new buttons, which have to start out disabled too;
    // followModel() enables them when the export is ready.
    buttons->setEnabled(!m_model->isPreparingExport);
}

void CloudSettingsView::beginEditing() {
    // Does not open the form directly: the model may first ask for the password, and then sets
    // isEditing for followModel().
    m_model->beginProtectedAction(CloudSettingsModel::ProtectedAction::editCredentials);
}

// Turns the model's flags into windows. Requests for a form, a box or a sheet are cleared before
// they are served, so a further changed() does not serve them twice. showPasswordGate is the
// exception: it stays set until the gate is answered, and the method of that name guards against a
// second sheet.
void CloudSettingsView::followModel() {
    if (m_summaryButtons)
        m_summaryButtons->setEnabled(!m_model->isPreparingExport);
    if (m_model->showPasswordGate) {
        // Nothing else can be due while the gate is wanted, so the rest is skipped. Opening waits
        // for the event loop, after the model's signal has ended.
        QTimer::singleShot(0, this, &CloudSettingsView::showPasswordGate);
        return;
    }
    if (m_model->isEditing) {
        m_model->isEditing = false;
        m_formOpen = true;
        // Dropping an earlier form model makes buildForm() create a new one, which loads the saved
        // values; dropping the payload keeps an old import from taking their place.
        m_formModel.reset();
        m_importedPayload.reset();
        QTimer::singleShot(0, this, &CloudSettingsView::rebuild);
    }
    if (m_model->showImportReplaceConfirmation) {
        m_model->showImportReplaceConfirmation = false;
        auto* box =
            new QMessageBox(QMessageBox::Question, L10n::CloudSettings::importCredentialsTitle(),
                            L10n::CloudSettings::importCredentialsMessage(), QMessageBox::NoButton, this);
        QPushButton* confirm = box->addButton(L10n::Common::importAction(), QMessageBox::DestructiveRole);
        box->addButton(L10n::Common::cancel(), QMessageBox::RejectRole);
        box->setWindowModality(Qt::WindowModal);
        // Only the import button goes on to the file chooser. The saved storage is untouched at
        // this point and stays so if the user cancels here or later.
        SheetMessageBox::open(box, this, [this, confirm](QAbstractButton* clicked) {
            if (clicked == confirm)
                beginImportFlow();
        });
    }
    if (m_model->showExportSheet && m_model->exportPayload) {
        m_model->showExportSheet = false;
        // The payload is copied out and the model's own copy dropped right away, so the
        // credentials do not stay in the model after the sheet has closed.
        const CloudCredentialTransferPayload payload = *m_model->exportPayload;
        m_model->exportPayload.reset();
        QTimer::singleShot(0, this, [this, payload] { runExportSheet(payload); });
    }
    if (const auto message = m_model->transferAlertMessage) {
        // The text was copied above, so the member can be cleared before the box opens and the
        // same notice does not appear again.
        m_model->transferAlertMessage.reset();
        auto* box = new QMessageBox(QMessageBox::Information, L10n::CloudSettings::transferAlertTitle(),
                                    *message, QMessageBox::Ok, this);
        box->setWindowModality(Qt::WindowModal);
        SheetMessageBox::open(box, this);
    }
}

void CloudSettingsView::showPasswordGate() {
    // This runs from a timer, so the gate may have been answered or cancelled in the meantime, and
    // several changed() signals may have queued several calls. The dialog's object name reveals
    // one that is already open.
    if (!m_model->showPasswordGate || findChild<QDialog*>(QStringLiteral("cloudPasswordGate")))
        return;
    // The fallback only chooses the wording of the prompt; what happens after the password depends
    // on the model's own pending action.
    const auto action =
        m_model->pendingProtectedAction.value_or(CloudSettingsModel::ProtectedAction::editCredentials);
    CloudSettingsSheets::openPasswordGate(
        this, m_deps.makeGate(), CloudSettingsModel::passwordPrompt(action),
        [self = QPointer<CloudSettingsView>(this)](CloudSettingsSheets::GateOutcome outcome) {
            if (!self)
                return;
            // Each outcome has to clear the model's gate flag, because beginProtectedAction()
            // refuses new requests while it is set.
            switch (outcome) {
            case CloudSettingsSheets::GateOutcome::verified:
                self->m_model->performPendingProtectedAction();
                return;
            case CloudSettingsSheets::GateOutcome::cancelled:
                self->m_model->cancelGate();
                return;
            case CloudSettingsSheets::GateOutcome::reset:
                // The gate is cancelled before the reset is confirmed. The action that had been
                // waiting is thereby forgotten, even if the user then declines the reset.
                self->m_model->cancelGate();
                self->requestReset();
                return;
            }
        });
}

void CloudSettingsView::startImport() {
    // An import over saved storage passes the password gate and then a question about replacing
    // it. With nothing saved there is nothing to protect, and the chooser opens directly.
    if (m_deps.manager->isCustomStorageConfigured())
        m_model->beginProtectedAction(CloudSettingsModel::ProtectedAction::importCredentials);
    else
        beginImportFlow();
}

void CloudSettingsView::beginImportFlow() {
    // m_importSheetOpen is set only when the passphrase sheet opens, not with the chooser. The
    // callback therefore tests it again, and a second file chosen meanwhile is ignored.
    if (m_importSheetOpen || !m_deps.chooseArchive)
        return;
    m_deps.chooseArchive(this, [self = QPointer<CloudSettingsView>(this)](const QUrl& file) {
        if (self && !self->m_importSheetOpen)
            self->runImportSheet(file);
    });
}

// The passphrase sheet of one chosen archive; the draft it yields fills the form, nothing is stored.
void CloudSettingsView::runImportSheet(const QUrl& file) {
    // Set before the sheet opens and cleared in its answer, which comes for a cancelled sheet as
    // well, so the next import is possible in both cases.
    m_importSheetOpen = true;
    CloudSettingsSheets::openImport(this, m_deps.makeImportSheet(file), file,
                                    [self = QPointer<CloudSettingsView>(this)](
                                        const std::optional<CloudCredentialTransferPayload>& payload) {
                                        if (!self)
                                            return;
                                        self->m_importSheetOpen = false;
                                        if (!payload)
                                            return;
                                        // Kept in the view because there may be no form model yet;
                                        // buildForm() then applies it to the one it creates. It
                                        // also makes the form show the notice about imported
                                        // credentials.
                                        self->m_importedPayload = payload;
                                        // A form that is already open takes the values at once.
                                        // Its fields were filled when they were built and do not
                                        // follow the model, hence the rebuild below.
                                        if (self->m_formModel)
                                            self->m_formModel->applyImportedPayload(*payload);
                                        self->m_formOpen = true;
                                        QTimer::singleShot(0, self, &CloudSettingsView::rebuild);
                                    });
}

void CloudSettingsView::runExportSheet(const CloudCredentialTransferPayload& payload) {
    // Nothing is awaited here: the sheet itself tells the user where the archive was saved.
    CloudSettingsSheets::openExport(this, m_deps.makeExportSheet(payload), payload);
}

void CloudSettingsView::requestReset() {
    // Without a confirmation function the configuration is cleared immediately, so a caller that
    // leaves it unset gets no question.
    if (!m_deps.confirmReset) {
        m_deps.manager->clearConfiguration();
        return;
    }
    m_deps.confirmReset(this, [self = QPointer<CloudSettingsView>(this)](bool confirmed) {
        if (self && confirmed)
            self->m_deps.manager->clearConfiguration();
    });
}

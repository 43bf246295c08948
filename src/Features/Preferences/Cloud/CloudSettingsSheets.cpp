#include "CloudSettingsSheets.h"

#include "CloudPasswordGateModel.h"
#include "CloudTransferSheetModels.h"
#include "Services/Cloud/CloudCredentialTransferService.h"
#include "Shared/Localization/Texts/CloudSettings.h"
#include "Shared/Localization/Texts/CloudTransfer.h"
#include "Shared/Localization/Texts/Common.h"

#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

QLabel* CloudSettingsSheets::note(const QString& text, const QString& colour) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(11 * 0.75 + 1);
    if (!colour.isEmpty())
        label->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    return label;
}

namespace {

// A sheet's field while its work runs: read-only rather than disabled, so it keeps the focus and
// Return goes to the sheet's default action, not to Cancel.
void lockWhileBusy(QLineEdit* field, bool busy) {
    field->setReadOnly(busy);
}

// Buttons beside a sheet's default action never take Return themselves.
void keepReturnForTheDefault(std::initializer_list<QPushButton*> buttons) {
    for (QPushButton* button : buttons)
        button->setAutoDefault(false);
}

// A sheet of fixed width grows with its wrapped lines (an error that appears, a longer language).
void fitHeight(QDialog& dialog) {
    QLayout* layout = dialog.layout();
    if (!layout)
        return;
    layout->activate();
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(dialog.width())
                                                   : layout->totalSizeHint().height();
    dialog.setFixedHeight(height);
}

QLabel* caption(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setWeight(QFont::Medium);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: palette(mid);"));
    return label;
}

QLabel* sheetHeader(QVBoxLayout* column, const QString& title, const QString& description) {
    auto* heading = new QLabel(title);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading, 0, Qt::AlignHCenter);
    QLabel* text = CloudSettingsSheets::note(description, QStringLiteral("palette(mid)"));
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    return text;
}

QLineEdit* secretEdit(const QString& placeholder, const QString& name) {
    auto* edit = new QLineEdit;
    edit->setEchoMode(QLineEdit::Password);
    edit->setPlaceholderText(placeholder);
    edit->setAccessibleName(name);
    return edit;
}

struct SheetFooter {
    QLabel* error;
    QPushButton* cancel;
    QPushButton* action;
};

// The red error line and the Cancel / default-action row that end a sheet.
SheetFooter addSheetFooter(QVBoxLayout* column, const QString& actionTitle) {
    QLabel* error = CloudSettingsSheets::note({}, QStringLiteral("red"));
    column->addWidget(error);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(L10n::Common::cancel());
    auto* action = new QPushButton(actionTitle);
    action->setDefault(true);
    keepReturnForTheDefault({cancel});
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(action);
    column->addLayout(buttons);
    return {error, cancel, action};
}

} // namespace

// The sheet that asks for the protection password; verification runs away from the main thread
// with the sheet's controls locked.
CloudSettingsSheets::GateOutcome CloudSettingsSheets::runPasswordGate(QWidget* parent,
                                                                      CloudPasswordGateModel& gate,
                                                                      const QString& purposeText) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("cloudPasswordGate"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setWindowTitle(L10n::CloudSettings::passwordRequiredTitle());
    auto* column = new QVBoxLayout(&dialog);
    auto* title = new QLabel(L10n::CloudSettings::passwordRequiredTitle());
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* purpose = note(purposeText, QStringLiteral("palette(mid)"));
    purpose->setAlignment(Qt::AlignHCenter);
    column->addWidget(purpose);
    auto* field = new QLineEdit;
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(L10n::CloudSettings::protectionPassword());
    field->setAccessibleName(L10n::CloudSettings::protectionPassword());
    column->addWidget(field);
    auto* error = note({}, QStringLiteral("red"));
    column->addWidget(error);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(L10n::Common::cancel());
    auto* verify = new QPushButton(L10n::CloudSettings::verify());
    verify->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(verify);
    buttons->addStretch();
    column->addLayout(buttons);
    auto* forgot = new QPushButton(L10n::CloudSettings::forgotPasswordResetConfiguration());
    forgot->setFlat(true);
    column->addWidget(forgot, 0, Qt::AlignHCenter);
    dialog.setFixedWidth(360);
    keepReturnForTheDefault({cancel, forgot});

    const auto refresh = [&] {
        if (field->text() != gate.password)
            field->setText(gate.password);
        error->setText(gate.errorMessage.value_or(QString()));
        error->setVisible(gate.errorMessage.has_value());
        lockWhileBusy(field, gate.isVerifying);
        verify->setEnabled(gate.canVerify());
        fitHeight(dialog);
    };
    QObject::connect(&gate, &CloudPasswordGateModel::changed, &dialog, refresh);
    QObject::connect(field, &QLineEdit::textEdited, &dialog, [&](const QString& text) {
        gate.password = text;
        refresh();
    });
    QObject::connect(field, &QLineEdit::returnPressed, &dialog, [&] { gate.verify(); });
    QObject::connect(verify, &QPushButton::clicked, &dialog, [&] { gate.verify(); });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    bool reset = false;
    QObject::connect(forgot, &QPushButton::clicked, &dialog, [&] {
        reset = true;
        dialog.reject();
    });
    gate.onVerified = [dialog = QPointer<QDialog>(&dialog)] {
        if (dialog)
            dialog->accept();
    };
    refresh();
    const bool verified = dialog.exec() == QDialog::Accepted;
    gate.onVerified = nullptr;
    QObject::disconnect(&gate, nullptr, &dialog, nullptr);
    if (verified)
        return GateOutcome::verified;
    return reset ? GateOutcome::reset : GateOutcome::cancelled;
}

std::optional<CloudCredentialTransferPayload>
CloudSettingsSheets::runImport(QWidget* parent, CloudImportSheetModel& sheet, const QUrl& file) {
    QDialog dialog(parent);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setWindowTitle(L10n::CloudTransfer::importTitle());
    dialog.setFixedWidth(380);
    auto* column = new QVBoxLayout(&dialog);
    sheetHeader(column, L10n::CloudTransfer::importTitle(), L10n::CloudTransfer::importDescription());
    column->addWidget(caption(L10n::CloudTransfer::selectedArchive()));
    auto* name = new QLabel(QFileInfo(file.toLocalFile()).fileName());
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    name->setWordWrap(true);
    column->addWidget(name);
    column->addWidget(caption(L10n::CloudTransfer::archivePassphrase()));
    QLineEdit* field =
        secretEdit(L10n::CloudTransfer::enterArchivePassphrase(), L10n::CloudTransfer::archivePassphrase());
    column->addWidget(field);
    const auto [error, cancel, import] = addSheetFooter(column, L10n::Common::importAction());
    const auto refresh = [&] {
        if (field->text() != sheet.passphrase)
            field->setText(sheet.passphrase);
        error->setText(sheet.errorMessage.value_or(QString()));
        error->setVisible(sheet.errorMessage.has_value());
        lockWhileBusy(field, sheet.isImporting);
        import->setEnabled(sheet.canImport());
        fitHeight(dialog);
    };
    QObject::connect(&sheet, &CloudImportSheetModel::changed, &dialog, refresh);
    QObject::connect(field, &QLineEdit::textEdited, &dialog, [&](const QString& text) {
        sheet.passphrase = text;
        refresh();
    });
    QObject::connect(field, &QLineEdit::returnPressed, &dialog, [&] { sheet.importArchive(); });
    QObject::connect(import, &QPushButton::clicked, &dialog, [&] { sheet.importArchive(); });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    std::optional<CloudCredentialTransferPayload> payload;
    sheet.onImported = [&payload,
                        dialog = QPointer<QDialog>(&dialog)](const CloudCredentialTransferPayload& p) {
        payload = p;
        if (dialog)
            dialog->accept();
    };
    refresh();
    dialog.exec();
    sheet.onImported = nullptr;
    QObject::disconnect(&sheet, nullptr, &dialog, nullptr);
    return payload;
}

void CloudSettingsSheets::runExport(QWidget* parent, CloudExportSheetModel& sheet,
                                    const CloudCredentialTransferPayload& payload) {
    QDialog dialog(parent);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setWindowTitle(L10n::CloudTransfer::exportTitle());
    dialog.setFixedWidth(380);
    auto* column = new QVBoxLayout(&dialog);
    sheetHeader(column, L10n::CloudTransfer::exportTitle(), L10n::CloudTransfer::exportDescription());
    column->addWidget(caption(L10n::CloudTransfer::archiveContents()));
    column->addWidget(new QLabel(L10n::CloudTransfer::archiveContentsSummary(payload.providerDisplayName(),
                                                                             payload.configuration.bucket)));
    const int minimum = CloudCredentialTransferService::minimumPassphraseLength;
    column->addWidget(caption(L10n::CloudTransfer::archivePassphrase()));
    QLineEdit* first =
        secretEdit(L10n::CloudTransfer::minimumPassphrase(minimum), L10n::CloudTransfer::archivePassphrase());
    column->addWidget(first);
    column->addWidget(caption(L10n::CloudTransfer::confirmPassphrase()));
    QLineEdit* second =
        secretEdit(L10n::CloudTransfer::reenterPassphrase(), L10n::CloudTransfer::confirmPassphrase());
    column->addWidget(second);
    const auto [error, cancel, choose] = addSheetFooter(column, L10n::CloudTransfer::chooseDestination());
    const auto refresh = [&] {
        error->setText(sheet.errorMessage.value_or(QString()));
        error->setVisible(sheet.errorMessage.has_value());
        lockWhileBusy(first, sheet.isExporting);
        lockWhileBusy(second, sheet.isExporting);
        choose->setEnabled(!sheet.isExporting);
        fitHeight(dialog);
    };
    QObject::connect(&sheet, &CloudExportSheetModel::changed, &dialog, refresh);
    QObject::connect(first, &QLineEdit::textEdited, &dialog, [&](const QString& t) { sheet.passphrase = t; });
    QObject::connect(second, &QLineEdit::textEdited, &dialog,
                     [&](const QString& t) { sheet.confirmPassphrase = t; });
    QObject::connect(second, &QLineEdit::returnPressed, &dialog, [&] { sheet.exportArchive(); });
    QObject::connect(choose, &QPushButton::clicked, &dialog, [&] { sheet.exportArchive(); });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    std::optional<QUrl> saved;
    sheet.onExported = [&saved, dialog = QPointer<QDialog>(&dialog)](const QUrl& url) {
        saved = url;
        if (dialog)
            dialog->accept();
    };
    refresh();
    dialog.exec();
    sheet.onExported = nullptr;
    QObject::disconnect(&sheet, nullptr, &dialog, nullptr);
    if (saved) {
        QMessageBox box(QMessageBox::Information, L10n::CloudSettings::transferAlertTitle(),
                        L10n::CloudTransfer::archiveSaved(saved->toLocalFile()), QMessageBox::Ok, parent);
        box.setWindowModality(Qt::WindowModal);
        box.exec();
    }
}

/*
 * Builds three window-modal sheets by hand: the password gate, the archive import and the archive
 * export. Each one follows the same path: edits go into the model, the model's changed() runs a
 * local refresh that copies its state back to the widgets, and the model's success callback
 * accepts the dialog. The dialog's finished signal then gives the result to the caller. The
 * finished handler holds the shared pointer to the model, which is why the other handlers can use
 * a raw one. open() returns at once, so whatever a handler needs later is captured by value or
 * kept behind a shared pointer.
 */
#include "CloudSettingsSheets.h"

#include "CloudPasswordGateModel.h"
#include "CloudTransferSheetModels.h"
#include "Services/Cloud/CloudCredentialTransferService.h"
#include "Shared/Components/SheetMessageBox.h"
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
    // Comes to 9.25 points, whatever size the application font has.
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
    // Activating the layout first makes it count labels that were just shown, hidden or given new
    // text.
    layout->activate();
    // Wrapped labels need more height the narrower the dialog is, so the width must already be
    // fixed when this runs. Each sheet sets its width before its first refresh.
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
    // The caption is a separate label with no link to the field, so the field needs a name of its
    // own for screen readers.
    edit->setAccessibleName(name);
    return edit;
}

// Borrowed pointers: the widgets belong to the sheet that holds the column, and die with it.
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
    // Inside a QDialog a push button becomes auto-default unless told otherwise, and would then
    // take Return whenever it has the focus.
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
void CloudSettingsSheets::openPasswordGate(QWidget* parent,
                                           const std::shared_ptr<CloudPasswordGateModel>& gate,
                                           const QString& purposeText,
                                           const std::function<void(GateOutcome)>& done) {
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // CloudSettingsView::showPasswordGate() searches for this name to avoid opening a second gate,
    // so both places must change together.
    dialog->setObjectName(QStringLiteral("cloudPasswordGate"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(L10n::CloudSettings::passwordRequiredTitle());
    auto* column = new QVBoxLayout(dialog);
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
    dialog->setFixedWidth(360);
    keepReturnForTheDefault({cancel, forgot});

    CloudPasswordGateModel* model = gate.get();
    const auto refresh = [dialog, model, field, error, verify] {
        // The text is set only when it differs, because refresh runs on every keystroke and
        // setText() would move the cursor to the end. The difference arises when the model clears
        // the password after a try. setText() does not emit textEdited, so this does not loop back
        // into the model.
        if (field->text() != model->password)
            field->setText(model->password);
        error->setText(model->errorMessage.value_or(QString()));
        error->setVisible(model->errorMessage.has_value());
        lockWhileBusy(field, model->isVerifying);
        verify->setEnabled(model->canVerify());
        fitHeight(*dialog);
    };
    // The dialog is the context of the connection, which ends with it; a check still running can
    // keep the model alive longer than the widgets that refresh touches.
    QObject::connect(model, &CloudPasswordGateModel::changed, dialog, refresh);
    QObject::connect(field, &QLineEdit::textEdited, dialog, [model, refresh](const QString& text) {
        model->password = text;
        refresh();
    });
    QObject::connect(field, &QLineEdit::returnPressed, dialog, [model] { model->verify(); });
    QObject::connect(verify, &QPushButton::clicked, dialog, [model] { model->verify(); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // Shared by the two handlers below, which run after this function has returned.
    auto reset = std::make_shared<bool>(false);
    // A reset closes the sheet by the same rejection as Cancel; only this flag tells the two apart
    // in the finished handler.
    QObject::connect(forgot, &QPushButton::clicked, dialog, [dialog, reset] {
        *reset = true;
        dialog->reject();
    });
    // The model holds this callback and a running check holds the model, so the call may come
    // after the dialog is deleted. The QPointer is null by then.
    model->onVerified = [dialog = QPointer<QDialog>(dialog)] {
        if (dialog)
            dialog->accept();
    };
    // The model lives as long as the sheet; a sheet gone with its window answers nothing.
    QObject::connect(dialog, &QDialog::finished, dialog, [gate, reset, done](int result) {
        // Clearing the callback first means that a check which ends after the sheet was cancelled
        // finds nothing to call.
        gate->onVerified = nullptr;
        done(result == QDialog::Accepted ? GateOutcome::verified
             : *reset                    ? GateOutcome::reset
                                         : GateOutcome::cancelled);
    });
    // Covers a dialog destroyed along with its parent, where finished may not be emitted. Only the
    // callback is cleared here; done is not called.
    QObject::connect(dialog, &QObject::destroyed, [gate] { gate->onVerified = nullptr; });
    refresh();
    dialog->open();
}

// The decrypted payload takes a detour: onImported stores it in a shared slot and accepts the
// dialog, and the finished handler passes the slot to done. That handler runs for Cancel as well,
// so done gets a value or an empty optional from the one place.
void CloudSettingsSheets::openImport(
    QWidget* parent, const std::shared_ptr<CloudImportSheetModel>& sheet, const QUrl& file,
    const std::function<void(std::optional<CloudCredentialTransferPayload>)>& done) {
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(L10n::CloudTransfer::importTitle());
    dialog->setFixedWidth(380);
    auto* column = new QVBoxLayout(dialog);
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
    CloudImportSheetModel* model = sheet.get();
    // The names from the structured binding are copied by init-captures, since C++17 does not let
    // a lambda capture them directly.
    const auto refresh = [dialog, model, field, error = error, import = import] {
        if (field->text() != model->passphrase)
            field->setText(model->passphrase);
        error->setText(model->errorMessage.value_or(QString()));
        error->setVisible(model->errorMessage.has_value());
        lockWhileBusy(field, model->isImporting);
        import->setEnabled(model->canImport());
        fitHeight(*dialog);
    };
    QObject::connect(model, &CloudImportSheetModel::changed, dialog, refresh);
    QObject::connect(field, &QLineEdit::textEdited, dialog, [model, refresh](const QString& text) {
        model->passphrase = text;
        refresh();
    });
    QObject::connect(field, &QLineEdit::returnPressed, dialog, [model] { model->importArchive(); });
    QObject::connect(import, &QPushButton::clicked, dialog, [model] { model->importArchive(); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // Starts empty and is filled only by onImported, so a cancelled sheet yields no payload.
    auto payload = std::make_shared<std::optional<CloudCredentialTransferPayload>>();
    model->onImported = [payload,
                         dialog = QPointer<QDialog>(dialog)](const CloudCredentialTransferPayload& p) {
        *payload = p;
        if (dialog)
            dialog->accept();
    };
    QObject::connect(dialog, &QDialog::finished, dialog, [sheet, payload, done] {
        sheet->onImported = nullptr;
        done(*payload);
    });
    // A sheet destroyed with its window leaves the caller without an answer, so a caller must not
    // count on done to release something while its own window is going away.
    QObject::connect(dialog, &QObject::destroyed, [sheet] { sheet->onImported = nullptr; });
    refresh();
    dialog->open();
}

void CloudSettingsSheets::openExport(QWidget* parent, const std::shared_ptr<CloudExportSheetModel>& sheet,
                                     const CloudCredentialTransferPayload& payload) {
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(L10n::CloudTransfer::exportTitle());
    dialog->setFixedWidth(380);
    auto* column = new QVBoxLayout(dialog);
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
    CloudExportSheetModel* model = sheet.get();
    // The button depends on isExporting alone and not on the passphrases. That is why the two edit
    // handlers below only store their text and do not call refresh.
    const auto refresh = [dialog, model, first, second, error = error, choose = choose] {
        error->setText(model->errorMessage.value_or(QString()));
        error->setVisible(model->errorMessage.has_value());
        lockWhileBusy(first, model->isExporting);
        lockWhileBusy(second, model->isExporting);
        choose->setEnabled(!model->isExporting);
        fitHeight(*dialog);
    };
    QObject::connect(model, &CloudExportSheetModel::changed, dialog, refresh);
    QObject::connect(first, &QLineEdit::textEdited, dialog,
                     [model](const QString& t) { model->passphrase = t; });
    QObject::connect(second, &QLineEdit::textEdited, dialog,
                     [model](const QString& t) { model->confirmPassphrase = t; });
    QObject::connect(second, &QLineEdit::returnPressed, dialog, [model] { model->exportArchive(); });
    QObject::connect(choose, &QPushButton::clicked, dialog, [model] { model->exportArchive(); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // Stays empty unless the export succeeds, which lets the finished handler tell a saved archive
    // from a cancelled sheet.
    auto saved = std::make_shared<std::optional<QUrl>>();
    model->onExported = [saved, dialog = QPointer<QDialog>(dialog)](const QUrl& url) {
        *saved = url;
        if (dialog)
            dialog->accept();
    };
    // The parent is held by a QPointer because the message box opens after the sheet has ended and
    // needs a parent that still exists.
    QObject::connect(dialog, &QDialog::finished, dialog, [sheet, saved, parent = QPointer<QWidget>(parent)] {
        sheet->onExported = nullptr;
        // A cancelled export ends silently; only a stored URL leads to the notice.
        if (!*saved || !parent)
            return;
        auto* box = new QMessageBox(QMessageBox::Information, L10n::CloudSettings::transferAlertTitle(),
                                    L10n::CloudTransfer::archiveSaved((*saved)->toLocalFile()),
                                    QMessageBox::Ok, parent);
        box->setWindowModality(Qt::WindowModal);
        SheetMessageBox::open(box, parent);
    });
    QObject::connect(dialog, &QObject::destroyed, [sheet] { sheet->onExported = nullptr; });
    refresh();
    dialog->open();
}

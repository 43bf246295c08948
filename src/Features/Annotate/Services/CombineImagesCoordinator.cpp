/*
 * Asks for image files and forwards the choice to an installed opener once at least two were
 * picked. presentPicker hands its options and a callback to the picker. The shared instance's
 * picker builds a QFileDialog, opens it without blocking and answers through that callback when
 * the dialog finishes. The shared instance starts with an empty opener, so a choice leads nowhere
 * until setCombineOpener has run.
 */
#include "Features/Annotate/Services/CombineImagesCoordinator.h"

#include "Shared/Localization/Texts/Combine.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHash>
#include <QLabel>

CombineImagesCoordinator::CombineImagesCoordinator(Picker picker, CombineOpener openCombineImages)
    : m_picker(std::move(picker)), m_open(std::move(openCombineImages)) {}

CombineImagesCoordinator& CombineImagesCoordinator::shared() {
    static CombineImagesCoordinator coordinator(&CombineImagesCoordinator::openFileDialog, {});
    return coordinator;
}

CombineImagesCoordinator::PickerOptions CombineImagesCoordinator::pickerOptions() {
    return {L10n::Combine::pickerTitle(),
            L10n::Combine::pickerMessage(),
            L10n::Combine::pickerConfirm(),
            {QStringLiteral("image/png"), QStringLiteral("image/jpeg"), QStringLiteral("image/webp"),
             QStringLiteral("image/gif"), QStringLiteral("image/tiff")}};
}

std::unique_ptr<QFileDialog> CombineImagesCoordinator::makeDialog(const PickerOptions& options,
                                                                  QWidget* parent) {
    auto dialog = std::make_unique<QFileDialog>(parent);
    // Qt's own dialog, so that the message can be shown inside it.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowTitle(options.title);
    dialog->setLabelText(QFileDialog::Accept, options.confirm);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // One filter of every allowed type together, so that a selection can mix them.
    static const QHash<QString, QStringList> patternsByType{
        {QStringLiteral("image/png"), {QStringLiteral("*.png")}},
        {QStringLiteral("image/jpeg"), {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")}},
        {QStringLiteral("image/webp"), {QStringLiteral("*.webp")}},
        {QStringLiteral("image/gif"), {QStringLiteral("*.gif")}},
        {QStringLiteral("image/tiff"), {QStringLiteral("*.tif"), QStringLiteral("*.tiff")}},
    };
    QStringList patterns;
    // A type that the table lacks yields an empty list here and so adds no pattern.
    for (const QString& type : options.mimeTypes)
        patterns.append(patternsByType.value(type));
    dialog->setNameFilter(patterns.join(u' '));
    // The message needs a grid layout to attach to. With another layout the cast gives null and
    // the dialog simply goes without it. The label takes a new last row across the full width.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
        auto* label = new QLabel(options.message, dialog.get());
        label->setObjectName(QStringLiteral("combinePickerMessage"));
        grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
    return dialog;
}

void CombineImagesCoordinator::openFileDialog(const PickerOptions& options, const Chosen& chosen) {
    // Ownership passes from the unique_ptr to the dialog itself, which has no parent here and is
    // deleted through WA_DeleteOnClose.
    QFileDialog* dialog = makeDialog(options).release();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen](int result) {
        chosen(result == QDialog::Accepted ? std::optional(dialog->selectedUrls()) : std::nullopt);
    });
    dialog->open();
}

void CombineImagesCoordinator::presentPicker() {
    if (!m_picker)
        return;
    // The coordinator lives as long as the process (shared) or the test that made it.
    m_picker(pickerOptions(), [this](const std::optional<QList<QUrl>>& urls) {
        // Cancelling arrives as nullopt and a single file fails the size test, so both end here
        // silently. m_open is read only when the answer comes, so an opener installed while the
        // picker is open still counts.
        if (urls && urls->size() > 1 && m_open)
            m_open(*urls);
    });
}

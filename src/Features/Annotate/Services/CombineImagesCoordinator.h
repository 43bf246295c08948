#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

// Starts combine-images editing from a file picker: two or more chosen images open together in
// one combine editor.
class CombineImagesCoordinator {
public:
    struct PickerOptions {
        QString title;
        QString message;
        QString confirm;
        // In this order: PNG, JPEG, WebP, GIF, TIFF. HEIC is not offered: nothing here decodes it.
        QStringList mimeTypes;
    };
    // The chosen files in the picker's order; nothing when cancelled.
    using Picker = std::function<std::optional<QList<QUrl>>(const PickerOptions&)>;
    using CombineOpener = std::function<void(const QList<QUrl>&)>;

    CombineImagesCoordinator(Picker picker, CombineOpener openCombineImages);

    // The picker is a modal file dialog; the editor windows install the opener at start-up.
    static CombineImagesCoordinator& shared();
    void setCombineOpener(CombineOpener openCombineImages) { m_open = std::move(openCombineImages); }

    // Main thread only.
    void presentPicker();

    static PickerOptions pickerOptions();
    // The dialog the default picker runs, with the options applied.
    static std::unique_ptr<QFileDialog> makeDialog(const PickerOptions& options, QWidget* parent = nullptr);
    static std::optional<QList<QUrl>> runFileDialog(const PickerOptions& options);

private:
    Picker m_picker;
    CombineOpener m_open;
};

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
    // Hands the chosen files, in the picker's order, to its callback; nothing when cancelled.
    using Chosen = std::function<void(std::optional<QList<QUrl>>)>;
    using Picker = std::function<void(const PickerOptions&, Chosen chosen)>;
    using CombineOpener = std::function<void(const QList<QUrl>&)>;

    CombineImagesCoordinator(Picker picker, CombineOpener openCombineImages);

    // The picker is a file dialog of its own; the editor windows install the opener at start-up.
    static CombineImagesCoordinator& shared();
    void setCombineOpener(CombineOpener openCombineImages) { m_open = std::move(openCombineImages); }

    // Main thread only.
    void presentPicker();

    static PickerOptions pickerOptions();
    // The dialog the default picker runs, with the options applied.
    static std::unique_ptr<QFileDialog> makeDialog(const PickerOptions& options, QWidget* parent = nullptr);
    static void openFileDialog(const PickerOptions& options, const Chosen& chosen);

private:
    Picker m_picker;
    CombineOpener m_open;
};

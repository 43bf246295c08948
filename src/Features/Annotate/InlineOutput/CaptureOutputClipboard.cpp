/*
 * Puts a text on the clipboard and then shows a short toast that says so.
 */
#include "CaptureOutputClipboard.h"

#include "Services/Diagnostics/AppToastManager.h"
#include "Shared/Localization/Texts/Common.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace CaptureOutputClipboard {

void copy(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Plain text only, the empty string included.
    auto* data = new QMimeData;
    data->setText(text);
    // The clipboard takes ownership of data here, so it must not be deleted or changed afterwards.
    clipboard->setMimeData(data);
    AppToastManager::shared().show(L10n::Common::copiedToClipboard(), AppToastStyle::success,
                                   AppToastPosition::bottomCenter, 1.6, AppToastVariant::compact,
                                   AppToastIconMode::symbol);
}

} // namespace CaptureOutputClipboard

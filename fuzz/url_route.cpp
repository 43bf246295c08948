// The URL scheme's route parser: any URL names one action or none, and an action it names keeps
// only absolute local files.
#include "FuzzCheck.h"

#include "App/ZuriVedizoduvuDeepLinkAction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const auto mode : {QUrl::TolerantMode, QUrl::StrictMode}) {
        const auto action = ZuriVedizoduvuDeepLinkAction::fromUrl(QUrl(text, mode));
        if (!action)
            continue;
        (void)action->logName();
        for (const QUrl& file : action->files)
            FUZZ_CHECK(file.isLocalFile());
    }
    (void)ZuriVedizoduvuDeepLinkAction::preferencesTab(text);
    return 0;
}

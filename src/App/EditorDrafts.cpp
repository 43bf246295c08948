#include "EditorDrafts.h"

#include "Features/Annotate/AnnotateManager.h"
#include "Features/Annotate/Managers/AnnotateWindowController.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Services/Activation/AppTermination.h"
#include "Services/Annotation/AnnotationDraftStore.h"
#include "Services/Diagnostics/AppToastManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/Texts/AnnotateUI.h"

#include <QDir>
#include <QFileInfo>

namespace EditorDrafts {

namespace {

AnnotationDraftStore& store() {
    static AnnotationDraftStore drafts(AnnotationDraftStore::defaultRootDirectory());
    return drafts;
}

void tell(const QString& message) {
    AppToastManager::shared().show(message, AppToastStyle::error, AppToastPosition::bottomCenter, 8.0,
                                   AppToastVariant::regular, AppToastIconMode::symbol);
}

QString shownFolder(const QString& folder) {
    return QDir::toNativeSeparators(folder);
}

} // namespace

void install() {
    // Runs at every quit: after a person's quit the editors asked have saved or dropped their
    // changes, and whatever is still unsaved is kept rather than lost.
    AppTermination::shared().addStep(
        QStringLiteral("editor drafts"),
        [](const AppTermination::Done& done) {
            keepUnsaved();
            done();
        },
        AppTermination::holdTimeoutMs);
}

int keepUnsaved() {
    int kept = 0;
    for (AnnotateWindowController* controller : AnnotateManager::shared().controllers()) {
        AnnotateState& state = controller->state();
        if (!state.document().hasUnsavedChanges())
            continue;
        const auto source = state.sourceURL();
        const auto session = source ? controller->makeSessionData() : std::nullopt;
        if (!session) {
            logWarning(DiagnosticLogCategory::annotate,
                       QStringLiteral("Annotation draft not kept: the editor has no image file"));
            continue;
        }
        if (store().keep(*session, *source))
            ++kept;
    }
    return kept;
}

void giveBack() {
    // A launch gate that ended the launch leaves the drafts for the next one.
    if (AppTermination::shared().isInProgress())
        return;
    AnnotationDraftStore::Found found = store().collect();
    for (const AnnotationDraftStore::SetAside& aside : found.setAside) {
        using Reason = AnnotationDraftStore::SetAside::Reason;
        const QString folder = shownFolder(aside.movedTo.isEmpty() ? store().setAsideDirectory() : aside.movedTo);
        tell(aside.reason == Reason::damaged || aside.imageFileName.isEmpty()
                 ? L10n::AnnotateUI::damagedDraftSetAside(folder)
                 : L10n::AnnotateUI::draftSetAside(aside.imageFileName, folder));
    }
    for (const AnnotationDraftStore::Draft& draft : found.drafts) {
        const QString name = QFileInfo(draft.imageURL.toLocalFile()).fileName();
        if (!AnnotateManager::shared().openAnnotation(draft.imageURL, draft.session)) {
            tell(L10n::AnnotateUI::draftSetAside(name, shownFolder(store().setAside(draft.imageURL))));
            continue;
        }
        // The editor holds the edits now, unsaved as they were; its Quit question asks again.
        for (AnnotateWindowController* controller : AnnotateManager::shared().controllers())
            if (controller->state().sourceURL() == draft.imageURL)
                controller->state().document().setHasUnsavedChanges(true);
        store().remove(draft.imageURL);
        logInfo(DiagnosticLogCategory::annotate, QStringLiteral("Annotation draft given back"),
                LogContext{{QStringLiteral("fileName"), name},
                           {QStringLiteral("annotations"), QString::number(draft.session.annotations.size())}});
    }
}

} // namespace EditorDrafts

#include "EditorDrafts.h"

#include "Features/Annotate/AnnotateManager.h"
#include "Features/Annotate/Managers/AnnotateWindowController.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Features/VideoEditor/Document/VideoEditorDraftStore.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Features/VideoEditor/Managers/VideoEditorWindowController.h"
#include "Platform/WindowSystem/DisplayConnectionLoss.h"
#include "Services/Activation/AppTermination.h"
#include "Services/Annotation/AnnotationDraftStore.h"
#include "Services/Diagnostics/AppToastManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "VideoEditorWiring.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace EditorDrafts {

namespace {

AnnotationDraftStore& store() {
    static AnnotationDraftStore drafts(AnnotationDraftStore::defaultRootDirectory());
    return drafts;
}

VideoEditorDraftStore& videoStore() {
    static VideoEditorDraftStore drafts(VideoEditorDraftStore::defaultRootDirectory());
    return drafts;
}

void tell(const QString& message) {
    AppToastManager::shared().show(message, AppToastStyle::error, AppToastPosition::bottomCenter, 8.0,
                                   AppToastVariant::regular, AppToastIconMode::symbol);
}

QString shownFolder(const QString& folder) {
    return QDir::toNativeSeparators(folder);
}

// Tells the person of a draft that could not be given back, and where it went.
void tellSetAside(const SetAside::Outcome& aside, const QString& asideFolder) {
    const QString folder = shownFolder(aside.movedTo.isEmpty() ? asideFolder : aside.movedTo);
    tell(aside.reason == SetAside::Outcome::Reason::damaged || aside.documentFileName.isEmpty()
             ? L10n::AnnotateUI::damagedDraftSetAside(folder)
             : L10n::AnnotateUI::draftSetAside(aside.documentFileName, folder));
}

// A draft that no editor took (its file no longer opens).
SetAside::Outcome notTaken(const QString& path, const QString& movedTo) {
    return {SetAside::Outcome::Reason::documentChanged, QFileInfo(path).fileName(), movedTo};
}

int keepUnsavedVideoEdits() {
    if (!VideoEditorWiring::hasOpenWindows())
        return 0;
    int kept = 0;
    for (VideoEditorWindowController* controller : VideoEditorWiring::manager().controllers()) {
        const VideoEditorState* state = controller->state();
        if (!state || !state->hasUnsavedChanges())
            continue;
        if (const auto draft = VideoEditorDraft::of(*state); draft && videoStore().keep(*draft))
            ++kept;
    }
    return kept;
}

// Each editor given back takes its time to open: a signal that came meanwhile is obeyed before the
// next one opens, and the drafts not reached stay for the next start.
bool theEndCameMeanwhile() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return AppTermination::shared().isCertain();
}

// Once the movie's facts are in (its length bounds the trims), the edit goes back into its editor.
void applyWhenLoaded(VideoEditorState* state, const VideoEditorDraft& draft) {
    const auto apply = [state = QPointer<VideoEditorState>(state), draft] {
        if (!state)
            return;
        draft.applyTo(*state);
        logInfo(DiagnosticLogCategory::editor, QStringLiteral("Video draft given back"),
                LogContext{{QStringLiteral("fileName"), QFileInfo(draft.sourcePath).fileName()},
                           {QStringLiteral("unsaved"),
                            state->hasUnsavedChanges() ? QStringLiteral("true") : QStringLiteral("false")}});
    };
    if (state->duration().seconds().value_or(0) > 0) {
        QTimer::singleShot(0, state, apply);
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(state, &VideoEditorState::durationChanged, state, [apply, connection] {
        QObject::disconnect(*connection);
        // Not inside the load that announced it.
        QTimer::singleShot(0, qApp, apply);
    });
}

void giveBackVideoEdits() {
    VideoEditorDraftStore::Found found = videoStore().collect();
    for (const SetAside::Outcome& aside : found.setAside)
        tellSetAside(aside, videoStore().setAsideDirectory());
    for (const VideoEditorDraft& draft : found.drafts) {
        if (theEndCameMeanwhile())
            return;
        const QUrl url = QUrl::fromLocalFile(draft.sourcePath);
        VideoEditorWiring::manager().openEditor(url);
        VideoEditorWindowController* controller = VideoEditorWiring::manager().controllerForFile(url);
        if (!controller || !controller->state()) {
            tellSetAside(notTaken(draft.sourcePath, videoStore().setAside(draft.sourcePath)),
                         videoStore().setAsideDirectory());
            continue;
        }
        applyWhenLoaded(controller->state(), draft);
        videoStore().remove(draft.sourcePath);
    }
}

// The process is about to end without a quit (its display connection broke): the drafts are
// kept before it goes.
void keepWhenTheDisplayIsGone() {
    if (AppTermination::shared().isEnding())
        return;
    logWarning(DiagnosticLogCategory::lifecycle, QStringLiteral("Display connection lost; keeping drafts"));
    keepUnsaved();
    DiagnosticLogger::shared().flush();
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
    DisplayConnectionLoss::onLoss(keepWhenTheDisplayIsGone);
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
    return kept + keepUnsavedVideoEdits();
}

void giveBack() {
    // A launch gate that ended the launch leaves the drafts for the next one.
    if (AppTermination::shared().isInProgress())
        return;
    AnnotationDraftStore::Found found = store().collect();
    for (const SetAside::Outcome& aside : found.setAside)
        tellSetAside(aside, store().setAsideDirectory());
    for (const AnnotationDraftStore::Draft& draft : found.drafts) {
        if (theEndCameMeanwhile())
            return;
        const QString name = QFileInfo(draft.imageURL.toLocalFile()).fileName();
        if (!AnnotateManager::shared().openAnnotation(draft.imageURL, draft.session)) {
            tellSetAside(notTaken(draft.imageURL.toLocalFile(), store().setAside(draft.imageURL)),
                         store().setAsideDirectory());
            continue;
        }
        // The editor holds the edits now, unsaved as they were; its Quit question asks again.
        for (AnnotateWindowController* controller : AnnotateManager::shared().controllers())
            if (controller->state().sourceURL() == draft.imageURL)
                controller->state().document().setHasUnsavedChanges(true);
        store().remove(draft.imageURL);
        logInfo(
            DiagnosticLogCategory::annotate, QStringLiteral("Annotation draft given back"),
            LogContext{{QStringLiteral("fileName"), name},
                       {QStringLiteral("annotations"), QString::number(draft.session.annotations.size())}});
    }
    if (!AppTermination::shared().isCertain())
        giveBackVideoEdits();
}

} // namespace EditorDrafts

#include "EditorDrafts.h"

#include "Features/Annotate/AnnotateManager.h"
#include "Features/Annotate/Managers/AnnotateWindowController.h"
#include "Features/Annotate/State/AnnotateImageCoding.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Features/VideoEditor/Document/VideoEditorDraftStore.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Features/VideoEditor/Managers/VideoEditorWindowController.h"
#include "Platform/Foundation/PrivateFolder.h"
#include "Platform/WindowSystem/DisplayConnectionLoss.h"
#include "Services/Activation/AppTermination.h"
#include "Services/Activation/UnsavedEditors.h"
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
#include <QSaveFile>
#include <QTimer>
#include <QUuid>

#include <memory>

namespace EditorDrafts {

namespace {

AnnotationDraftStore& store() {
    static AnnotationDraftStore drafts(AnnotationDraftStore::defaultRootDirectory());
    return drafts;
}

// An editor of no file (a combine, pictures imported into an empty editor) keeps its draft in a
// store of its own, bound to a picture of its own: its base picture, written beside the drafts. The
// draft holds every picture it shows, whatever becomes of the files they came from.
QString draftsFolder() {
    return QFileInfo(AnnotationDraftStore::defaultRootDirectory()).path();
}

AnnotationDraftStore& unboundStore() {
    static AnnotationDraftStore drafts(draftsFolder() + QStringLiteral("/Combine"));
    return drafts;
}

QString unboundPicturesFolder() {
    return draftsFolder() + QStringLiteral("/Combine pictures");
}

VideoEditorDraftStore& videoStore() {
    static VideoEditorDraftStore drafts(VideoEditorDraftStore::defaultRootDirectory());
    return drafts;
}

// What the start says of the drafts: one message for those set aside, then one for those given
// back. The toasts show one at a time, so the second waits until the first has been read.
struct Report {
    QList<SetAside::Outcome> setAside;
    QString asideFolder;
    QStringList givenBack;
};

QString shownFolder(const QString& folder) {
    return QDir::toNativeSeparators(folder);
}

QString setAsideMessage(const Report& report) {
    const SetAside::Outcome& first = report.setAside.first();
    // Where they went: the folder aside, or the one that stood in for it.
    QString asideFolder = report.asideFolder;
    for (const SetAside::Outcome& outcome : report.setAside)
        if (!outcome.movedTo.isEmpty()) {
            asideFolder = QFileInfo(outcome.movedTo).path();
            break;
        }
    const QString folder =
        shownFolder(report.setAside.size() == 1 && !first.movedTo.isEmpty() ? first.movedTo : asideFolder);
    if (report.setAside.size() > 1)
        return L10n::AnnotateUI::draftsSetAside(int(report.setAside.size()), folder);
    if (first.documentFileName.isEmpty())
        return L10n::AnnotateUI::damagedDraftSetAside(folder);
    switch (first.reason) {
    case SetAside::Outcome::Reason::documentGone:
        return L10n::AnnotateUI::draftSetAsideGone(first.documentFileName, folder);
    case SetAside::Outcome::Reason::documentChanged:
        return L10n::AnnotateUI::draftSetAside(first.documentFileName, folder);
    case SetAside::Outcome::Reason::documentUnopenable:
        return L10n::AnnotateUI::draftSetAsideUnopenable(first.documentFileName, folder);
    case SetAside::Outcome::Reason::damaged:
        break;
    }
    return L10n::AnnotateUI::damagedDraftSetAside(folder);
}

constexpr int toastMs = 8000;

void show(const QString& message, AppToastStyle style) {
    AppToastManager::shared().show(message, style, AppToastPosition::bottomCenter, toastMs / 1000.0,
                                   AppToastVariant::regular, AppToastIconMode::symbol);
}

void tell(const Report& report) {
    if (report.setAside.isEmpty() && report.givenBack.isEmpty())
        return;
    logInfo(DiagnosticLogCategory::lifecycle, QStringLiteral("Drafts reported"),
            LogContext{{QStringLiteral("givenBack"), QString::number(report.givenBack.size())},
                       {QStringLiteral("setAside"), QString::number(report.setAside.size())}});
    if (!report.setAside.isEmpty())
        show(setAsideMessage(report), AppToastStyle::error);
    if (report.givenBack.isEmpty())
        return;
    const QString kept = report.givenBack.size() == 1
                             ? L10n::AnnotateUI::draftGivenBack(report.givenBack.first())
                             : L10n::AnnotateUI::draftsGivenBack(int(report.givenBack.size()));
    QTimer::singleShot(report.setAside.isEmpty() ? 0 : toastMs, qApp,
                       [kept] { show(kept, AppToastStyle::info); });
}

// A draft on disk stays until its editor settles it, whoever wrote it (a signal, the session
// manager, the last session): a save, an undo back to the file, or a close outside the end of the
// process (Don't Save, or nothing left unsaved). What closes the editors once a quit is certain
// settles nothing.
bool settles() {
    return !AppTermination::shared().isCertain();
}

// The draft of each open annotation editor, by the image it was kept for (for an editor of no
// file, the picture of its own).
struct AnnotationDraft {
    QUrl imageURL;
    bool unbound = false;
};

QHash<const AnnotateWindowController*, AnnotationDraft>& annotationDrafts() {
    static QHash<const AnnotateWindowController*, AnnotationDraft> drafts;
    return drafts;
}

void settleAnnotationDraft(const AnnotateWindowController* controller) {
    const auto draft = annotationDrafts().constFind(controller);
    if (draft == annotationDrafts().constEnd() || !settles())
        return;
    if (draft->unbound) {
        unboundStore().remove(draft->imageURL);
        if (!PrivateFolder::refusal(unboundPicturesFolder()))
            QFile::remove(draft->imageURL.toLocalFile());
    } else {
        store().remove(draft->imageURL);
    }
    annotationDrafts().erase(draft);
}

void watchAnnotationDraft(AnnotateWindowController* controller, const QUrl& imageURL, bool unbound) {
    const bool watched = annotationDrafts().contains(controller);
    annotationDrafts().insert(controller, {imageURL, unbound});
    if (watched)
        return;
    AnnotateDocumentState* document = &controller->state().document();
    QObject::connect(document, &AnnotateDocumentState::hasUnsavedChangesChanged, controller,
                     [controller, document] {
                         if (!document->hasUnsavedChanges())
                             settleAnnotationDraft(controller);
                     });
    QObject::connect(controller, &AnnotateWindowController::windowClosed, controller,
                     [controller] { settleAnnotationDraft(controller); });
    QObject::connect(controller, &QObject::destroyed, qApp,
                     [controller] { annotationDrafts().remove(controller); });
}

// The picture an unbound draft is bound to, written unless it holds these bytes already (its
// time and size then stay what the draft was made against).
bool writeUnboundPicture(const QString& path, const QByteArray& png) {
    if (auto made = PrivateFolder::make(unboundPicturesFolder()); !made) {
        logWarning(DiagnosticLogCategory::annotate, QStringLiteral("Annotation draft could not be kept"),
                   LogContext{{QStringLiteral("reason"), made.error()}});
        return false;
    }
    if (QFile kept(path);
        kept.open(QIODevice::ReadOnly) && kept.size() == png.size() && kept.readAll() == png)
        return true;
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                         file.write(png) == png.size() && file.commit();
    if (!written)
        logWarning(DiagnosticLogCategory::annotate, QStringLiteral("Annotation draft could not be kept"),
                   LogContext{{QStringLiteral("reason"), file.errorString()}});
    return written;
}

bool keepUnbound(AnnotateWindowController* controller) {
    AnnotateState& state = controller->state();
    // The base picture as it is now (a reorder changes it), not the file it came from.
    const SharedImage picture = state.sourceImage();
    const QByteArray png = picture ? AnnotateImageCoding::pngData(*picture) : QByteArray();
    if (png.isEmpty()) {
        logWarning(DiagnosticLogCategory::annotate,
                   QStringLiteral("Annotation draft not kept: the editor has no picture"));
        return false;
    }
    const auto known = annotationDrafts().constFind(controller);
    const QUrl anchor = known != annotationDrafts().constEnd() && known->unbound
                            ? known->imageURL
                            : QUrl::fromLocalFile(unboundPicturesFolder() + u'/' +
                                                  QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                                  QStringLiteral(".png"));
    if (!writeUnboundPicture(anchor.toLocalFile(), png) ||
        !unboundStore().keep(state.sessionSnapshot(png), anchor))
        return false;
    watchAnnotationDraft(controller, anchor, true);
    return true;
}

// The draft of each open video editor. One given back holds its edit only once the movie's facts
// are in: until then its clean state says nothing.
struct VideoDraft {
    QPointer<VideoEditorState> state;
    QString sourcePath;
    bool applied = false;
};

QList<VideoDraft>& videoDrafts() {
    static QList<VideoDraft> list;
    return list;
}

VideoDraft* videoDraftOf(const VideoEditorState* state) {
    for (VideoDraft& draft : videoDrafts())
        if (draft.state == state)
            return &draft;
    return nullptr;
}

// `answered`: saved, or closed outside the end of the process.
void settleVideoDraft(const VideoEditorState* state, bool answered) {
    const VideoDraft* draft = videoDraftOf(state);
    if (!draft || !draft->applied || !settles() || !(answered || !state->hasUnsavedChanges()))
        return;
    videoStore().remove(draft->sourcePath);
    videoDrafts().removeIf([state](const VideoDraft& d) { return d.state == state; });
}

void watchVideoDraft(VideoEditorWindowController* controller, const QString& sourcePath, bool applied) {
    VideoEditorState* state = controller->state();
    if (VideoDraft* draft = videoDraftOf(state)) {
        draft->sourcePath = sourcePath;
        draft->applied = draft->applied || applied;
        return;
    }
    videoDrafts().append({state, sourcePath, applied});
    QObject::connect(state, &VideoEditorState::markedAsSaved, state,
                     [state] { settleVideoDraft(state, true); });
    QObject::connect(state, &VideoEditorState::hasUnsavedChangesChanged, state,
                     [state] { settleVideoDraft(state, false); });
    QObject::connect(controller, &VideoEditorWindowController::windowWillClose, state,
                     [state = QPointer<VideoEditorState>(state)] {
                         if (state)
                             settleVideoDraft(state, true);
                     });
    QObject::connect(state, &QObject::destroyed, qApp,
                     [] { videoDrafts().removeIf([](const VideoDraft& draft) { return !draft.state; }); });
}

// The open editors of one kind, each with whether its edits are unsaved as the registry was told.
template <typename Controller> struct OpenEditor {
    Controller* controller;
    bool unsaved;
};

template <typename Controller> QList<OpenEditor<Controller>> editorsOf(UnsavedEditors::Kind kind) {
    QList<OpenEditor<Controller>> open;
    for (const UnsavedEditor* editor : UnsavedEditors::shared().editors())
        if (editor->kind() == kind)
            if (auto* controller = qobject_cast<Controller*>(editor->owner()))
                open.append({controller, editor->isUnsaved()});
    return open;
}

int keepUnsavedVideoEdits() {
    int kept = 0;
    for (const auto& [controller, unsaved] :
         editorsOf<VideoEditorWindowController>(UnsavedEditors::Kind::video)) {
        VideoEditorState* state = controller->state();
        if (!state)
            continue;
        if (!unsaved) {
            settleVideoDraft(state, false);
            continue;
        }
        if (const auto draft = VideoEditorDraft::of(*state); draft && videoStore().keep(*draft)) {
            watchVideoDraft(controller, draft->sourcePath, true);
            ++kept;
        }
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
        if (VideoDraft* given = videoDraftOf(state))
            given->applied = true;
        logInfo(DiagnosticLogCategory::editor, QStringLiteral("Video draft given back"),
                LogContext{{QStringLiteral("fileName"), QFileInfo(draft.sourcePath).fileName()},
                           {QStringLiteral("unsaved"),
                            state->hasUnsavedChanges() ? QStringLiteral("true") : QStringLiteral("false")}});
    };
    // A GIF's output size waits for nothing.
    if (draft.isGIF || state->duration().seconds().value_or(0) > 0) {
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

void giveBackVideoEdits(Report& report) {
    VideoEditorDraftStore::Found found = videoStore().collect();
    report.setAside += found.setAside;
    for (const VideoEditorDraft& draft : found.drafts) {
        if (theEndCameMeanwhile())
            return;
        const QUrl url = QUrl::fromLocalFile(draft.sourcePath);
        VideoEditorWiring::manager().openEditor(url);
        VideoEditorWindowController* controller = VideoEditorWiring::manager().controllerForFile(url);
        if (!controller || !controller->state()) {
            report.setAside.append(videoStore().setAside(draft.sourcePath));
            continue;
        }
        // The draft stays on disk while the edit is only in the editor: an end of the process
        // before its editor settles it gives it back again.
        watchVideoDraft(controller, draft.sourcePath, false);
        applyWhenLoaded(controller->state(), draft);
        report.givenBack.append(QFileInfo(draft.sourcePath).fileName());
    }
}

// False when the end came meanwhile.
bool giveBackUnbound(Report& report) {
    AnnotationDraftStore::Found found = unboundStore().collect();
    report.setAside += found.setAside;
    // A picture whose draft is gone (settled, or a write cut short) is nobody's.
    QSet<QString> bound;
    for (const AnnotationDraftStore::Draft& draft : found.drafts)
        bound.insert(QFileInfo(draft.imageURL.toLocalFile()).fileName());
    if (!PrivateFolder::refusal(unboundPicturesFolder()))
        for (const QFileInfo& picture :
             QDir(unboundPicturesFolder()).entryInfoList(QDir::Files | QDir::Hidden))
            if (!bound.contains(picture.fileName()))
                QFile::remove(picture.filePath());
    for (const AnnotationDraftStore::Draft& draft : found.drafts) {
        if (theEndCameMeanwhile())
            return false;
        AnnotateWindowController* controller = AnnotateManager::shared().openUnboundDraft(draft.session);
        if (!controller) {
            report.setAside.append(unboundStore().setAside(draft.imageURL));
            continue;
        }
        controller->state().history().pushUndoSnapshot(AnnotationSnapshot{}, 0);
        controller->state().document().setHasUnsavedChanges(true);
        watchAnnotationDraft(controller, draft.imageURL, true);
        const QString name = L10n::AnnotateUI::defaultAnnotatedFileName();
        report.givenBack.append(name);
        logInfo(DiagnosticLogCategory::annotate, QStringLiteral("Annotation draft given back"),
                LogContext{{QStringLiteral("fileName"), name},
                           {QStringLiteral("annotations"), QString::number(draft.session.annotations.size())},
                           {QStringLiteral("unbound"), QStringLiteral("true")}});
    }
    return true;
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
    for (const auto& [controller, unsaved] :
         editorsOf<AnnotateWindowController>(UnsavedEditors::Kind::annotation)) {
        if (!unsaved)
            continue;
        AnnotateState& state = controller->state();
        // A combine may name the file of its first picture, which its Save never writes.
        if (state.combine().isManualImportSession()) {
            if (keepUnbound(controller))
                ++kept;
            continue;
        }
        const auto source = state.sourceURL();
        const auto session = source ? controller->makeSessionData() : std::nullopt;
        if (!session) {
            logWarning(DiagnosticLogCategory::annotate,
                       QStringLiteral("Annotation draft not kept: the editor has no image file"));
            continue;
        }
        if (store().keep(*session, *source)) {
            watchAnnotationDraft(controller, *source, false);
            ++kept;
        }
    }
    return kept + keepUnsavedVideoEdits();
}

void giveBack() {
    // A launch gate that ended the launch leaves the drafts for the next one.
    if (AppTermination::shared().isInProgress())
        return;
    Report report;
    report.asideFolder = store().setAsideDirectory();
    AnnotationDraftStore::Found found = store().collect();
    report.setAside = found.setAside;
    for (const AnnotationDraftStore::Draft& draft : found.drafts) {
        if (theEndCameMeanwhile())
            return;
        const QString name = QFileInfo(draft.imageURL.toLocalFile()).fileName();
        if (!AnnotateManager::shared().openAnnotation(draft.imageURL, draft.session)) {
            report.setAside.append(store().setAside(draft.imageURL));
            continue;
        }
        // The editor holds the edits now, unsaved as they were; its Quit question asks again. The
        // draft stays until the editor saves or drops them.
        for (AnnotateWindowController* controller : AnnotateManager::shared().controllers()) {
            if (controller->state().sourceURL() != draft.imageURL)
                continue;
            // One undo step takes the draft's annotations back out, as it would have in the last session.
            controller->state().history().pushUndoSnapshot(AnnotationSnapshot{}, 0);
            controller->state().document().setHasUnsavedChanges(true);
            watchAnnotationDraft(controller, draft.imageURL, false);
        }
        report.givenBack.append(name);
        logInfo(
            DiagnosticLogCategory::annotate, QStringLiteral("Annotation draft given back"),
            LogContext{{QStringLiteral("fileName"), name},
                       {QStringLiteral("annotations"), QString::number(draft.session.annotations.size())}});
    }
    if (!giveBackUnbound(report))
        return;
    if (!AppTermination::shared().isCertain())
        giveBackVideoEdits(report);
    tell(report);
}

} // namespace EditorDrafts

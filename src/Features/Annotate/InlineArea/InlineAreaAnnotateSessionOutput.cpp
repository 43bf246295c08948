/*
 * Renders the annotated selection and delivers it to the clipboard, a file, a pinned window or a
 * recognition panel, or hands the area over to another capture mode. A delivery takes its render
 * snapshot first, renders it on a worker thread and resumes in a coroutine. The session can end
 * during a wait, so clipboard copies carry their own Outputs, while the other deliveries go
 * through a QPointer before touching the session again. Hand-offs render nothing: they cancel the
 * session and start the next mode from a timer.
 */
#include "InlineAreaAnnotateSession.h"

#include "Features/Annotate/Services/AnnotateExporter.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "InlineAreaOutputTargets.h"

#include <QCoroFuture>
#include <QPointer>
#include <QTimer>
#include <QtConcurrentRun>

namespace {
// The task runs on by itself; its result is nobody's.
template <typename T> void detach(T&&) {}
} // namespace

std::optional<AnnotateRenderSnapshot> InlineAreaAnnotateSession::makeOutputRenderSnapshot() {
    m_state->textEditing().commitTextEditing(); // a text being typed is part of the output
    if (!m_state->sourceImage())
        return std::nullopt;
    return m_state->makeRenderSnapshot();
}

QCoro::Task<std::optional<InlineAreaAnnotateSession::RenderedImage>>
InlineAreaAnnotateSession::render(AnnotateRenderSnapshot snapshot) {
    // The job owns the snapshot and captures no session pointer, so it can finish after the
    // session has gone.
    auto job = QtConcurrent::run(
        [snapshot = std::move(snapshot)] { return AnnotateExporter::renderFinalImage(snapshot); });
    const std::optional<QImage> image = co_await job;
    if (!image || image->isNull())
        co_return std::nullopt;
    const QSizeF size = image->deviceIndependentSize();
    if (size.width() <= 0 || size.height() <= 0)
        co_return std::nullopt;
    // Pixels per point, never below 1: 800 pixels shown as 400 points give 2, while 800 pixels
    // shown as 1600 points would give 0.5 and are raised to 1. The size check above rules out a
    // division by zero.
    const double scale = std::max(1.0, image->width() / size.width());
    co_return RenderedImage{*image, scale, size};
}

// Static: the session may be gone by the time the drawing is rendered (copy and close).
QCoro::Task<bool> InlineAreaAnnotateSession::copyToClipboard(Outputs outputs,
                                                             AnnotateRenderSnapshot snapshot) {
    auto rendering = render(std::move(snapshot));
    const auto rendered = co_await rendering;
    bool copied = false;
    // A failed render and an absent copyBitmap both leave copied false, so they end in the same
    // notice as a copy that did not succeed.
    if (rendered && outputs.copyBitmap) {
        auto copying = outputs.copyBitmap(rendered->image, rendered->scaleFactor);
        copied = co_await copying;
    }
    if (!copied && outputs.targets)
        outputs.targets->notify(InlineAreaOutputNotice::copyImageFailed);
    co_return copied;
}

void InlineAreaAnnotateSession::notify(InlineAreaOutputNotice notice) {
    if (m_outputs.targets)
        m_outputs.targets->notify(notice);
}

void InlineAreaAnnotateSession::saveToClipboardAndClose() {
    if (m_phase != InlineAreaAnnotatePhase::annotating || m_didComplete)
        return;
    // Has to precede complete(), because it reads the live text editor and document.
    auto snapshot = makeOutputRenderSnapshot();
    if (!snapshot)
        return;
    // The overlay goes at once; the copy finishes behind it.
    complete(CaptureResult::copiedToClipboard(), true);
    // The lambda captures nothing on purpose: a coroutine keeps its parameters in its frame but
    // not its closure, and this closure is destroyed when the statement ends. Outputs go in by
    // value because the session may not outlive the copy.
    detach([](Outputs outputs, AnnotateRenderSnapshot s) -> QCoro::Task<void> {
        auto copying = copyToClipboard(outputs, std::move(s));
        const bool copied = co_await copying;
        if (copied && outputs.playCaptureSound)
            outputs.playCaptureSound();
    }(m_outputs, std::move(*snapshot)));
}

void InlineAreaAnnotateSession::copyCurrentImage() {
    if (m_phase != InlineAreaAnnotatePhase::annotating || m_didComplete)
        return;
    auto snapshot = makeOutputRenderSnapshot();
    if (!snapshot)
        return;
    // The same detached copy as on closing, but the session stays open, so success is told by a
    // notice instead of the sound.
    detach([](Outputs outputs, AnnotateRenderSnapshot s) -> QCoro::Task<void> {
        auto copying = copyToClipboard(outputs, std::move(s));
        const bool copied = co_await copying;
        if (copied && outputs.targets)
            outputs.targets->notify(InlineAreaOutputNotice::savedToClipboard);
    }(m_outputs, std::move(*snapshot)));
}

QCoro::Task<std::optional<InlineAreaAnnotateSession::RenderedImage>>
InlineAreaAnnotateSession::renderForOutput(AnnotateRenderSnapshot snapshot) {
    // The pointer is tested before m_didComplete below, because reading a member of a destroyed
    // session would be invalid. An empty result means a failure already notified or a session that
    // has ended, so callers simply return.
    QPointer<InlineAreaAnnotateSession> self(this);
    auto rendering = render(std::move(snapshot));
    const auto rendered = co_await rendering;
    // Ended meanwhile (another output, Escape): nothing more to do.
    if (!self || m_didComplete)
        co_return std::nullopt;
    if (!rendered)
        notify(InlineAreaOutputNotice::renderFailed);
    co_return rendered;
}

// Waits twice, for the render and for the save, and the session can be used meanwhile. If another
// output completes it first, this one stops without playing the sound or completing again.
QCoro::Task<void> InlineAreaAnnotateSession::download() {
    if (m_phase != InlineAreaAnnotatePhase::annotating || m_didComplete || !m_outputs.download)
        co_return;
    auto snapshot = makeOutputRenderSnapshot();
    if (!snapshot)
        co_return;
    QPointer<InlineAreaAnnotateSession> self(this);
    auto rendering = renderForOutput(std::move(*snapshot));
    const auto rendered = co_await rendering;
    if (!rendered)
        co_return;
    auto saving = m_outputs.download(rendered->image, rendered->scaleFactor, m_outputFormat, m_context);
    const CaptureDownloadOutcome outcome = co_await saving;
    if (!self || m_didComplete)
        co_return;
    // A failure was reported by the save itself; a cancelled panel leaves the drawing to try again.
    if (outcome.kind() != CaptureDownloadOutcome::Kind::saved)
        co_return;
    if (m_outputs.playCaptureSound)
        m_outputs.playCaptureSound();
    const QUrl& url = outcome.url();
    complete(CaptureResult::success(url), true);
    // Runs only after a confirmed save, since it needs the file's URL.
    if (m_outputs.persistSession && m_state->sourceImage())
        m_outputs.persistSession(*m_state, url);
}

QCoro::Task<void> InlineAreaAnnotateSession::pinToScreen() {
    if (m_phase != InlineAreaAnnotatePhase::annotating || !m_selectionRect || m_didComplete)
        co_return;
    auto snapshot = makeOutputRenderSnapshot();
    if (!snapshot)
        co_return;
    // Read before the wait, as the selection may change while the image renders. Screen y grows
    // upward, so the top edge is bottom(): a selection from y 100 to 300 with a render 150 high is
    // pinned from 150 to 300.
    const QRectF s = screenRect(*m_selectionRect);
    auto rendering = renderForOutput(std::move(*snapshot));
    const auto rendered = co_await rendering;
    if (!rendered)
        co_return;
    // The pinned window's top-left corner sits on the selection's.
    if (m_outputs.targets)
        m_outputs.targets->pin(rendered->image, rendered->scaleFactor,
                               QRectF(s.left(), s.bottom() - rendered->size.height(), rendered->size.width(),
                                      rendered->size.height()));
    cancel();
}

// Shared path of text recognition, QR codes and translation: present receives the rendered drawing
// and the selection's screen rectangle. It neither completes nor cancels the session.
void InlineAreaAnnotateSession::presentRecognitionPanel(
    std::function<void(InlineAreaOutputTargets&, const QImage&, const QRectF&)> present) {
    if (!m_selectionRect || !m_outputs.targets)
        return;
    auto snapshot = makeOutputRenderSnapshot();
    if (!snapshot)
        return;
    const QRectF s = screenRect(*m_selectionRect);
    detach([](QPointer<InlineAreaAnnotateSession> self, AnnotateRenderSnapshot snap, QRectF rect,
              std::function<void(InlineAreaOutputTargets&, const QImage&, const QRectF&)> show)
               -> QCoro::Task<void> {
        if (!self)
            co_return;
        auto rendering = self->render(std::move(snap));
        const auto rendered = co_await rendering;
        // The session may have vanished during the render, so it is tested again before its
        // outputs are used.
        if (!self)
            co_return;
        if (!rendered) {
            self->notify(InlineAreaOutputNotice::renderFailed);
            co_return;
        }
        if (self->m_outputs.targets)
            show(*self->m_outputs.targets, rendered->image, rect);
    }(this, std::move(*snapshot), s, std::move(present)));
}

void InlineAreaAnnotateSession::showImageToText() {
    if (m_phase == InlineAreaAnnotatePhase::annotating) {
        presentRecognitionPanel(
            [](InlineAreaOutputTargets& t, const QImage& i, const QRectF& r) { t.recognizeText(i, r); });
        return;
    }
    // Outside annotating, handOffToCaptureMode has no rectangle to pass and takes the second
    // callback; text capture needs no area in either case.
    handOffToCaptureMode([](InlineAreaOutputTargets& t, QRectF) { t.captureText(); },
                         [](InlineAreaOutputTargets& t) { t.captureText(); });
}

void InlineAreaAnnotateSession::readQRCode() {
    if (m_phase == InlineAreaAnnotatePhase::annotating)
        presentRecognitionPanel(
            [](InlineAreaOutputTargets& t, const QImage& i, const QRectF& r) { t.detectQRCode(i, r); });
}

void InlineAreaAnnotateSession::showTranslate() {
    if (m_phase == InlineAreaAnnotatePhase::annotating)
        presentRecognitionPanel(
            [](InlineAreaOutputTargets& t, const QImage& i, const QRectF& r) { t.translate(i, r); });
}

void InlineAreaAnnotateSession::switchToScrollshot() {
    handOffToCaptureMode([](InlineAreaOutputTargets& t, QRectF r) { t.captureScrolling(r); },
                         [](InlineAreaOutputTargets& t) { t.captureScrolling(std::nullopt); });
}

void InlineAreaAnnotateSession::switchToRecord() {
    handOffToCaptureMode([](InlineAreaOutputTargets& t, QRectF r) { t.startRecording(r); },
                         [](InlineAreaOutputTargets& t) { t.startRecording(std::nullopt); });
}

void InlineAreaAnnotateSession::handOffToCaptureMode(
    const std::function<void(InlineAreaOutputTargets&, QRectF)>& withSelection,
    const std::function<void(InlineAreaOutputTargets&)>& withoutSelection) {
    // Read before cancel() ends the session. Outside annotating it stays empty, which selects
    // withoutSelection.
    std::optional<QRectF> r;
    if (m_phase == InlineAreaAnnotatePhase::annotating && m_selectionRect)
        r = screenRect(*m_selectionRect);
    cancel();
    // The overlay must be gone from the screen before the next mode freezes or records it.
    InlineAreaOutputTargets* targets = m_outputs.targets;
    if (!targets)
        return;
    // The callback holds copies and no session pointer, since the session may be gone when it
    // fires. With qApp as context the call is dropped if the application object is destroyed
    // first. The targets object has to outlive the delay.
    QTimer::singleShot(handOffDelayMs, qApp, [targets, r, withSelection, withoutSelection] {
        if (r)
            withSelection(*targets, *r);
        else
            withoutSelection(*targets);
    });
}

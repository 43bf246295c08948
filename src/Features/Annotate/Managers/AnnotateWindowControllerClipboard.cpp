// The controller's flows that take an image from the clipboard: a pasted file or raw image, and
// the prompt that offers the clipboard's image when the editor opens.

#include "AnnotateWindowController.h"

#include "AnnotateEditorDialogs.h"
#include "AnnotateEditorServices.h"
#include "AnnotateWindow.h"
#include "AnnotateWindowEventRouter.h"
#include "Features/Annotate/AnnotateMainView.h"
#include "Features/Annotate/Components/AnnotateCanvasDrawingView.h"
#include "Features/Annotate/Components/AnnotateCanvasView.h"
#include "Features/Annotate/Models/AnnotateClipboardImageBehavior.h"
#include "Features/Annotate/Models/AnnotateToolPreference.h"
#include "Features/Annotate/Models/CombineSaveAsEditPreference.h"
#include "Features/Annotate/State/AnnotateImageCoding.h"
#include "Features/Annotate/State/AnnotateImageLoading.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/WindowSystem/WindowCascade.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Activation/AppTermination.h"
#include "Services/Activation/UnsavedEditors.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"
#include "Shared/Extensions/ImageFitting.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Models/QuickAccessCloudUploading.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QMimeData>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

// A clipboard file or raw image above this is no candidate.
constexpr qint64 maxPastedImageBytes = 256LL * 1024 * 1024;
using AnnotateImageCoding::decoderAllocationLimitMB;

// The raw types of the clipboard tried in this order.
const QStringList& rawImageTypes() {
    // Built on the first call and shared by later ones, so the returned reference stays valid. The
    // order decides which pixels a paste takes: when a clipboard offers both PNG and JPEG, the PNG
    // candidate is tried first.
    static const QStringList types{QStringLiteral("image/png"),  QStringLiteral("image/tiff"),
                                   QStringLiteral("image/jpeg"), QStringLiteral("image/gif"),
                                   QStringLiteral("image/bmp"),  QStringLiteral("image/heic"),
                                   QStringLiteral("image/webp")};
    return types;
}

// A null image stands for every refusal: no bytes, too many bytes or bytes that do not decode. The
// limit counts encoded bytes and is tested before decoding; exactly 268,435,456 bytes still pass,
// one more does not.
QImage decodeBounded(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > maxPastedImageBytes)
        return {};
    const auto image = AnnotateImageCoding::decodedImage(bytes);
    return image ? *image : QImage();
}

} // namespace

// Accepts a file URL or a plain absolute path and returns it as a normalised local URL. The
// closing canRead() is only a quick look at the data, so a file accepted here can still fail to
// load, which importPasteboardImage reports with false.
std::optional<QUrl> AnnotateWindowController::imageFileURL(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QString path;
    const QUrl url(trimmed);
    if (url.isValid() && url.isLocalFile())
        path = url.toLocalFile();
    else if (trimmed.startsWith(QLatin1Char('/')))
        path = trimmed;
    else
        return std::nullopt; // another scheme or a relative name never names a file here
    const QFileInfo info(path);
    // These checks need only the file's metadata, so a directory, an unreadable file or an
    // oversized one is turned away before a reader opens it.
    if (!info.isAbsolute() || !info.isFile() || !info.isReadable() || info.size() > maxPastedImageBytes)
        return std::nullopt;
    const QUrl local = QUrl::fromLocalFile(info.absoluteFilePath());
    if (!AnnotateCanvasView::isValidImageFile(local))
        return std::nullopt;
    QImageReader reader(info.absoluteFilePath());
    reader.setAllocationLimit(decoderAllocationLimitMB);
    if (!reader.canRead())
        return std::nullopt;
    return local;
}

// Yields at most one File, then one Data for each raw type that decodes, and an Image only if both
// gave nothing. A clipboard with a usable file, a PNG and a JPEG gives three candidates in that
// order. A null `mime` gives an empty list.
QList<PasteboardImageCandidate> AnnotateWindowController::pasteboardImageCandidates(const QMimeData* mime) {
    QList<PasteboardImageCandidate> candidates;
    if (!mime)
        return candidates;
    // The first file the clipboard names comes first.
    QStringList fileTexts;
    if (mime->hasFormat(QStringLiteral("text/uri-list"))) {
        for (const QByteArray& line : mime->data(QStringLiteral("text/uri-list")).split('\n')) {
            // Lines of a URI list end in CRLF; splitting at '\n' leaves the '\r', which trimming
            // removes. Lines starting with '#' are comments in this format.
            const QString entry = QString::fromUtf8(line).trimmed();
            if (!entry.isEmpty() && !entry.startsWith(QLatin1Char('#')))
                fileTexts << entry;
        }
    }
    if (mime->hasFormat(QStringLiteral("x-special/gnome-copied-files"))) {
        // "copy" or "cut", then one URL a line.
        const QList<QByteArray> lines =
            mime->data(QStringLiteral("x-special/gnome-copied-files")).split('\n');
        // Starts at 1 to skip the operation word. An empty last line is harmless because
        // imageFileURL refuses empty text.
        for (qsizetype i = 1; i < lines.size(); ++i)
            fileTexts << QString::fromUtf8(lines.at(i)).trimmed();
    }
    for (const QString& text : fileTexts) {
        // Unsuitable entries are passed over, so a text file followed by a PNG yields the PNG.
        // Stopping at the first match also keeps a file named in both formats from being listed
        // twice.
        if (const auto url = imageFileURL(text)) {
            candidates.append({PasteboardImageCandidate::File{*url}});
            break;
        }
    }
    for (const QString& type : rawImageTypes()) {
        if (!mime->hasFormat(type))
            continue;
        const QByteArray bytes = mime->data(type);
        QImage image = decodeBounded(bytes);
        // The encoded bytes travel with the decoded picture, so the import can hand both to the
        // document.
        if (!image.isNull())
            candidates.append({PasteboardImageCandidate::Data{std::move(image), bytes, type}});
    }
    // Last resort for clipboards that offer a picture in none of the raw types above. It carries
    // pixels only, with no encoded bytes.
    if (candidates.isEmpty() && mime->hasImage()) {
        QImage image = qvariant_cast<QImage>(mime->imageData());
        if (!image.isNull())
            candidates.append({PasteboardImageCandidate::Image{std::move(image)}});
    }
    return candidates;
}

// Only a File can fail here, since the other two kinds were decoded when the list was built. A new
// alternative in the variant needs its own branch before the final std::get, which throws on any
// other kind.
bool AnnotateWindowController::importPasteboardImage(const PasteboardImageCandidate& candidate) {
    if (const auto* file = std::get_if<PasteboardImageCandidate::File>(&candidate.value)) {
        // The file becomes content: the document never takes it as its source, so a Save never
        // writes over a file the clipboard named.
        const auto image = AnnotateImageLoading::loadImageWithCorrectScale(file->url);
        if (!image)
            return false;
        m_state->addImportedImage(image, AnnotateImageLoading::readImageData(file->url));
        return true;
    }
    if (const auto* data = std::get_if<PasteboardImageCandidate::Data>(&candidate.value)) {
        // QImage shares its pixels implicitly, so this copy does not duplicate the picture.
        m_state->addImportedImage(std::make_shared<const QImage>(data->image), data->bytes);
        return true;
    }
    const auto& image = std::get<PasteboardImageCandidate::Image>(candidate.value);
    m_state->addImportedImage(std::make_shared<const QImage>(image.image), std::nullopt);
    return true;
}

// Imports one candidate at most: a failed one gives way to the next, so a file that cannot be
// loaded falls back to the raw image beside it. An empty clipboard counts as a failure too.
bool AnnotateWindowController::performPasteImage(bool beepOnFailure) {
    for (const PasteboardImageCandidate& candidate :
         pasteboardImageCandidates(m_services.clipboardMimeData())) {
        if (importPasteboardImage(candidate))
            return true;
    }
    if (beepOnFailure)
        m_services.beep();
    return false;
}

void AnnotateWindowController::handleManualOpenClipboardImageBehavior() {
    // The preference is read first, so the clipboard is not decoded when nothing would be done
    // with it.
    const auto behavior = AnnotateClipboardImageBehaviors::stored(m_services.defaults());
    if (behavior == AnnotateClipboardImageBehavior::doNothing)
        return;
    // Without this check the prompt could offer an image that the clipboard does not hold.
    if (pasteboardImageCandidates(m_services.clipboardMimeData()).isEmpty())
        return;
    if (behavior == AnnotateClipboardImageBehavior::ask)
        showClipboardImagePrompt();
    else
        performPasteImage(false);
}

void AnnotateWindowController::showClipboardImagePrompt() {
    if (!m_window)
        return;
    // The answer arrives later, when the controller may already be destroyed; the guarded pointer
    // is then null and the answer is dropped.
    QPointer<AnnotateWindowController> self(this);
    m_services.dialogs().askClipboardImage(
        m_window, throughDoor([self](AnnotateEditorDialogs::ClipboardPromptAnswer answer) {
            if (!self)
                return;
            if (answer.load) {
                if (answer.dontAskAgain)
                    AnnotateClipboardImageBehaviors::persist(
                        AnnotateClipboardImageBehavior::loadAutomatically, self->m_services.defaults());
                // The clipboard is read again now, so what gets imported is its content at the
                // time of the answer. The beep tells the user if no image can be imported any
                // more.
                self->performPasteImage(true);
            } else if (answer.dontAskAgain) {
                // Declining is remembered only with "don't ask again"; a plain refusal leaves the
                // stored behavior as it was.
                AnnotateClipboardImageBehaviors::persist(AnnotateClipboardImageBehavior::doNothing,
                                                         self->m_services.defaults());
            }
        }));
}

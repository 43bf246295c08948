#pragma once

#include "Features/Annotate/Models/AnnotateRenderSnapshot.h"
#include "Platform/Foundation/FileOperations.h"
#include "Services/Annotation/AnnotationCanvasEffects.h"
#include "Shared/Services/SaveDialogs.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <expected>
#include <optional>

// Turns an annotation document into its finished image and writes it. The image returned has the
// canvas's size in points as its device-independent size and keeps the source's pixel density
// (a mockup is always at 2 pixels per point). Composition runs on any thread.
namespace AnnotateExporter {

// The flat composition (annotate and preview pages) or the mockup, by the snapshot's page.
std::optional<QImage> renderFinalImage(const AnnotateRenderSnapshot& snapshot);
std::optional<QImage> renderFlatFinalImage(const AnnotateRenderSnapshot& snapshot);
// The cropped, annotated image without background, the mockup's input.
std::optional<QImage> renderMockupFlatImage(const AnnotateRenderSnapshot& snapshot);
// The flat image tilted in three dimensions on its background at 2 pixels per point.
std::optional<QImage> compositeMockupImage(const QImage& flatImage, const AnnotateRenderSnapshot& snapshot);
// A plain capture framed by canvas effects; a wallpaper is loaded (and blurred) here.
std::optional<QImage> renderCanvasEffects(const QImage& sourceImage, const AnnotationCanvasEffects& effects);

// A background image blurred and colour-adjusted as the blurred-background effect wants it; the
// tint is not baked in. Null for a null image.
QImage makeBlurredBackgroundImage(const QImage& source, BlurredBackgroundEffect effect);
// Blurred styles always; wallpapers and solid colours when the switch is on; never otherwise.
bool isBlurredBackgroundEffectActive(const AnnotationCanvasEffects& effects);

// The flat canvas in points: content plus padding, aspect ratio and the alignment space.
QSizeF flatCanvasSize(const AnnotateRenderSnapshot& snapshot);

// The projection of the mockup's tilt: the image turned about its centre by rotationY around the
// vertical axis, then by rotationX around the horizontal axis (positive angles move the right and
// the top edge away from the viewer), seen by a camera max(width, height) / perspective away
// (an orthographic view for perspective 0), then turned by rotationZ in the picture plane.
// Returns the image rectangle's corners (top left, top right, bottom right, bottom left) in a
// y-down space centred on the image.
std::array<QPointF, 4> mockupQuad(QSizeF imageSize, double rotationX, double rotationY, double rotationZ,
                                  double perspective);

// "annotate", "mockup" or "preview".
QString editorModeRaw(AnnotateEditorMode mode);

// Writes encoded bytes atomically (a temporary file renamed over the target) with scoped access to
// the target's folder; on success the capture history hears that the file changed. A failed write
// leaves the target untouched.
std::expected<void, FileOperationError> writeImageData(const QByteArray& bytes, const QUrl& target);
// Logs a failed write as an error under `message`, with the system's error text.
void logWriteFailure(const QString& message, const FileOperationError& error);

// Encodes by the target's extension and writes it as above; a failure is logged as "Background
// save failed". Main thread.
bool saveToFile(const QImage& image, const QUrl& target);
// The same with the encoding on the thread pool; the write and the history update stay on the
// calling (main) thread.
QCoro::Task<bool> saveToFileOffMain(QImage image, QUrl target);

// "combined-yyyyMMdd-HHmmss.png", "<name>_annotated", or the localized default name.
QString generateFileName(const std::optional<QUrl>& source, bool isCombine);

// True at once unless a cut-out is about to be flattened into a JPEG; then asks over `window`.
void confirmTransparencyLossIfNeeded(bool isCutoutApplied, const QUrl& target, SaveDialogs& dialogs,
                                     QWidget* window, EditorAnswer<bool> proceed);

} // namespace AnnotateExporter

#pragma once

#include "Features/Annotate/Models/AnnotateCanvasPresetPayload.h"
#include "Features/Annotate/Services/AnnotateSensitiveRedactionService.h"
#include "Features/Annotate/Services/CombineImagesLayout.h"
#include "Features/Annotate/State/AnnotateCanvasEffectsState.h"
#include "Features/Annotate/State/AnnotateCombineState.h"
#include "Features/Annotate/State/AnnotateCropState.h"
#include "Features/Annotate/State/AnnotateDocumentState.h"
#include "Features/Annotate/State/AnnotateImageTaskState.h"
#include "Features/Annotate/State/AnnotateMockupState.h"
#include "Features/Annotate/State/AnnotateQuorPropertiesKind.h"
#include "Features/Annotate/State/AnnotateTextEditingState.h"
#include "Features/Annotate/State/AnnotateTextExtractionOutcome.h"
#include "Features/Annotate/State/AnnotateToolStyleState.h"
#include "Features/Annotate/State/AnnotateUndoState.h"
#include "Features/Annotate/State/AnnotateViewportState.h"
#include "Services/Annotation/AnnotationSessionData.h"
#include "Services/Annotation/ArrowGeometry.h"
#include "Services/Annotation/CombineSessionSnapshot.h"
#include "Services/Annotation/LineDashStyle.h"
#include "Services/Annotation/TextPresentation.h"
#include "Services/Annotation/WatermarkStyle.h"
#include "Services/Media/Cutout/ForegroundAutoCropPolicy.h"
#include "Services/Media/Cutout/ForegroundCutoutError.h"
#include "Services/Media/Cutout/ForegroundCutoutResult.h"
#include "Services/Media/OCR/OCRProvider.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QMetaMethod>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QUrl>
#include <QUuid>

#include <expected>
#include <functional>
#include <optional>

class AnnotateCanvasPresetStore;
class UserDefaults;
template <typename T> class AnnotateQuickBinding;

// The document and tool state of one annotation editor or in-place annotation. Main thread
// only. Every assignment of a published value emits its signal, also when the value is
// unchanged: the views and several invariants rely on seeing each write.
//
// Made of component states (document and selection, undo, tool defaults and styles, text
// editing, viewport, mockup, crop, combine, image tasks, canvas effects), each a member object
// (the accessors below) that holds its data, getters and the behaviour that stays within it, has
// its own change signals, takes what it needs of the rest as callbacks and is handed to the views
// that edit it. This class holds the logic across the components, implemented by concern in the
// AnnotateState*.cpp files beside it.
class AnnotateState : public QObject {
    Q_OBJECT

public:
    using EditorMode = AnnotateEditorMode;
    using PropertyEdit = AnnotatePropertyEdit;
    enum class DragToAppPreparationState { unavailable, preparing, ready };

    // The editor window's document for an image.
    AnnotateState(SharedImage image, std::optional<QUrl> url, std::optional<QUuid> quickAccessItemId,
                  std::optional<QUrl> cloudURL, std::optional<QString> cloudKey, bool isCloudStale,
                  UserDefaults& defaults, AnnotateCanvasPresetStore* canvasPresetStore = nullptr,
                  bool appliesDefaultCanvasPresetOnNewImages = false, QObject* parent = nullptr);
    // An empty document; the in-place surface and the combine editor load their image later.
    // Without a preset store the shared one (standard defaults) serves.
    explicit AnnotateState(UserDefaults& defaults, AnnotateCanvasPresetStore* canvasPresetStore = nullptr,
                           bool appliesDefaultCanvasPresetOnNewImages = false, QObject* parent = nullptr);
    ~AnnotateState() override;

    // Duplicates and repeated pastes step 10 points right and 10 points down (y grows upward).
    static constexpr QPointF annotationDuplicationOffset{10, -10};
    static constexpr double combineSnapTolerance = 14;

    // The components, each with its own change signals.
    AnnotateDocumentState& document() { return m_document; }
    const AnnotateDocumentState& document() const { return m_document; }
    AnnotateUndoState& history() { return m_history; }
    const AnnotateUndoState& history() const { return m_history; }
    AnnotateTextEditingState& textEditing() { return m_textEditing; }
    const AnnotateTextEditingState& textEditing() const { return m_textEditing; }
    AnnotateViewportState& viewport() { return m_viewport; }
    const AnnotateViewportState& viewport() const { return m_viewport; }
    AnnotateMockupState& mockup() { return m_mockup; }
    const AnnotateMockupState& mockup() const { return m_mockup; }
    AnnotateCropState& crop() { return m_crop; }
    const AnnotateCropState& crop() const { return m_crop; }
    AnnotateCombineState& combine() { return m_combine; }
    const AnnotateCombineState& combine() const { return m_combine; }
    AnnotateImageTaskState& imageTasks() { return m_imageTasks; }
    const AnnotateImageTaskState& imageTasks() const { return m_imageTasks; }
    AnnotateCanvasEffectsState& canvasEffects() { return m_canvasEffects; }
    const AnnotateCanvasEffectsState& canvasEffects() const { return m_canvasEffects; }
    AnnotateToolStyleState& toolStyle() { return m_toolStyle; }
    const AnnotateToolStyleState& toolStyle() const { return m_toolStyle; }
    // Connects every signal without arguments of the state and of its components to `slot`.
    QList<QMetaObject::Connection> connectEveryChange(const QObject* receiver, const QMetaMethod& slot) const;
    // Drops every connection of the state and of its components to `receiver`.
    void disconnectEveryChange(const QObject* receiver) const;
    // Silences or restores the signals of the state and of its components together.
    void blockEveryChange(bool block);

    // Run for a double click on an empty part of the canvas (set by the editor host).
    std::function<void()> onCanvasDoubleClick;

    // ---- Annotation edits ----
    void updateAnnotationProperties(const QUuid& id, const PropertyEdit& edit, bool recordsUndo);
    bool updateQuickSelectionProperties(const PropertyEdit& edit, bool recordsUndo,
                                        const std::function<bool(const AnnotationType&)>& matching = {});
    QList<AnnotationItem> quickPropertiesSelectionTargets() const;
    // Both record an undo step and mark the document changed when they change anything.
    // Without `recordsUndo` the caller has recorded the step.
    void updateBlurType(const QUuid& id, BlurType blurType, bool recordsUndo = true);
    void updateWatermarkText(const QUuid& id, const QString& text, bool recordsUndo = true);
    // One undo step when any of them changes.
    void updateWatermarkTexts(const QList<AnnotationItem>& watermarks, const QString& text);
    void updateArrowEndpoint(const QUuid& id, std::optional<QPointF> start, std::optional<QPointF> end);
    void updateLineEndpoint(const QUuid& id, std::optional<QPointF> start, std::optional<QPointF> end);
    void updateArrowControlPoint(const QUuid& id, const QPointF& controlPoint);
    void updateTextCalloutTail(const QUuid& id, const QPointF& target);
    void prepareTextCalloutTail(const QUuid& id);
    void updateAnnotationBounds(const QUuid& id, const QRectF& bounds);
    void translateAnnotation(qsizetype index, double dx, double dy);
    void nudgeSelectedAnnotation(double dx, double dy);
    void deleteSelectedAnnotation();
    QList<AnnotationItem> selectAnnotations(const QRectF& rect);
    void deselectAnnotation() { m_document.setSelectedAnnotationIds({}); }

    // ---- Clipboard ----
    bool copySelectedAnnotations();
    bool pasteAnnotationsFromClipboard();
    bool duplicateSelectedAnnotations();

    // ---- Undo and redo ----
    void saveState();
    AnnotationSnapshot currentSnapshot() const;
    RotationSnapshot currentRotationSnapshot() const;
    void setQuickPropertiesControlEditing(bool editing);

    // ---- Tools and their defaults ----
    void activateTool(AnnotationToolType tool);
    std::function<void(AnnotationToolType)> onToolActivated;

    // ---- Compact toolbar of the in-place surface ----
    std::optional<AnnotateQuorPropertiesKind> quorPropertiesKind() const;
    // The first matching selected item's value, else the settings'.
    AnnotateQuorThickness quorThickness() const;
    double quorFontSize() const;
    AnnotateQuorThickness quorTagSize() const;
    AnnotateQuorTextStyle quorTextStyle() const;
    BlurType quorMosaicEffect() const;
    double quorMosaicIntensity() const;
    HighlightShape quorHighlightShape() const;
    double quorHighlightOpacity() const;
    QString quorWatermarkText() const;
    double quorWatermarkOpacity() const;
    // Nothing for a colour outside the palette.
    std::optional<AnnotateQuorColor> quorColor() const;
    // Each edits the matching selected items (one undo step) and the settings.
    void setQuorThickness(AnnotateQuorThickness thickness);
    void setQuorColor(AnnotateQuorColor color);
    void setQuorFontSize(double size);
    void setQuorTextStyle(AnnotateQuorTextStyle style);
    void setQuorTagSize(AnnotateQuorThickness size);
    void setQuorMosaicEffect(BlurType effect);
    void setQuorMosaicMode(AnnotateQuorMosaicMode mode);
    void setQuorMosaicIntensity(double intensity, bool persist);
    void setQuorHighlightShape(HighlightShape shape);
    void setQuorHighlightOpacity(double opacity, bool persist);
    void setQuorWatermarkText(const QString& text);
    void setQuorWatermarkOpacity(double opacity, bool persist);
    void toggleQuorTool(AnnotationToolType tool);
    void beginQuorSliderEdit();
    // Writes the settings the drag changed.
    void endQuorSliderEdit();
    // Appends an empty tag at the anchor and starts editing its label; the canvas checkpoints first.
    QUuid placeTagAnnotation(const QPointF& anchor);
    void flipTagLabel(const QUuid& id);

    // ---- Selection-wide styles: the first selected item's value, else the default ----
    QList<AnnotationItem> selectedArrowAnnotations() const;
    QList<AnnotationItem> selectedBlurAnnotations() const;
    QList<AnnotationItem> selectedWatermarkAnnotations() const;
    ArrowStyle activeArrowStyle() const;
    ArrowType activeArrowType() const;
    ArrowBendDirection activeArrowBendDirection() const;
    ArrowEndpointStyle activeArrowStartHead() const;
    ArrowEndpointStyle activeArrowEndHead() const;
    BlurType activeBlurType() const;
    WatermarkStyle activeWatermarkStyle() const;
    // Each sets the default, shares it, and changes the selected arrows in one undo step.
    void setActiveArrowStyle(ArrowStyle style);
    void setActiveArrowType(ArrowType type);
    void setActiveArrowStartHead(ArrowEndpointStyle head);
    void setActiveArrowEndHead(ArrowEndpointStyle head);
    // Flips every selected curved arrow.
    void setActiveArrowBendDirection(ArrowBendDirection direction);
    void setActiveBlurType(BlurType type);
    void setActiveWatermarkStyle(WatermarkStyle style);
    // No undo step here: the callers record it.
    void updateArrowStyle(const QUuid& id, ArrowStyle style);
    void updateArrowType(const QUuid& id, ArrowType type);
    void updateArrowStartHead(const QUuid& id, ArrowEndpointStyle head);
    void updateArrowEndHead(const QUuid& id, ArrowEndpointStyle head);
    void updateArrowBendDirection(const QUuid& id, ArrowBendDirection direction);
    // A filled rectangle takes one colour for both places.
    PropertyEdit normalizedColorUpdate(const AnnotationItem& item, PropertyEdit edit) const;
    bool annotationPropertiesWillChange(const AnnotationItem& item, const PropertyEdit& edit) const;

    // ---- Quick-properties bar ----
    std::optional<AnnotationItem> quickPropertiesAnnotation() const;
    // The selected annotations in document order; none outside annotate mode or with the crop tool.
    QList<AnnotationItem> quickPropertiesSelectionAnnotations() const;
    qsizetype quickPropertiesSelectedAnnotationCount() const {
        return quickPropertiesSelectionAnnotations().size();
    }
    std::optional<AnnotationToolType> quickPropertiesTool() const;
    bool quickPropertiesSupportsStrokeColor() const;
    bool quickPropertiesSupportsFill() const { return false; }
    bool quickPropertiesSupportsStrokeWidth() const;
    bool quickPropertiesSupportsLineStyle() const;
    bool quickPropertiesSupportsCornerRadius() const;
    bool quickPropertiesSupportsTextFontSize() const;
    bool quickPropertiesSupportsTextBackground() const;
    bool quickPropertiesSupportsTextPresentation() const { return quickPropertiesSupportsTextBackground(); }
    bool quickPropertiesSupportsArrowStyle() const;
    bool quickPropertiesSupportsArrowBendDirection() const;
    bool quickPropertiesSupportsArrowEndpoints() const;
    bool quickPropertiesSupportsBlurType() const;
    bool quickPropertiesSupportsWatermark() const;
    bool quickPropertiesSupportsSpotlightOpacity() const;
    bool quickPropertiesSupportsHighlighterTextSnapping() const;
    bool quickPropertiesShowsSelectionStyle() const;
    QString quickPropertiesContextTitle() const;
    QString quickStrokeWidthDisplayText() const;
    // "Size" and its symbol for the blur and counter tools (a control value), else "Stroke".
    QString quickStrokeWidthLabel() const;
    QString quickStrokeWidthIcon() const;
    TextPresentation quickTextPresentation() const;
    void setTextPresentation(TextPresentation presentation);
    // Fresh two-way bindings; each holds the state weakly and reads its fallback once it is gone.
    AnnotateQuickBinding<QColor> quickStrokeColorBinding();
    AnnotateQuickBinding<QColor> quickFillColorBinding();
    AnnotateQuickBinding<QColor> quickTextBackgroundBinding();
    AnnotateQuickBinding<double> quickStrokeWidthBinding();
    AnnotateQuickBinding<double> quickCornerRadiusBinding();
    AnnotateQuickBinding<double> quickTextFontSizeBinding();
    AnnotateQuickBinding<double> quickWatermarkOpacityBinding();
    AnnotateQuickBinding<double> quickWatermarkRotationBinding();
    AnnotateQuickBinding<double> quickSpotlightOpacityBinding();
    AnnotateQuickBinding<LineDashStyle> quickLineStyleBinding();
    AnnotateQuickBinding<QString> quickWatermarkTextBinding();
    AnnotateQuickBinding<WatermarkStyle> quickWatermarkStyleBinding();
    AnnotateQuickBinding<ArrowStyle> quickArrowStyleBinding();
    AnnotateQuickBinding<ArrowType> quickArrowTypeBinding();
    AnnotateQuickBinding<ArrowBendDirection> quickArrowBendDirectionBinding();
    AnnotateQuickBinding<ArrowEndpointStyle> quickArrowStartHeadBinding();
    AnnotateQuickBinding<ArrowEndpointStyle> quickArrowEndHeadBinding();
    AnnotateQuickBinding<BlurType> quickBlurTypeBinding();
    AnnotateQuickBinding<bool> quickHighlighterTextSnappingBinding();

    // ---- Crop ----
    bool isCropInteractionActive() const;
    void setCropEdgeSnappingEnabled(bool on);
    void setHighlighterTextSnappingEnabled(bool on);
    void beginCropInteraction();
    void initializeCrop();
    void cancelCrop();
    void revertCropToOriginalBounds();
    void applyCrop();
    void restoreContextAfterCropInteraction();
    void confirmCropInteraction() {
        applyCrop();
        restoreContextAfterCropInteraction();
    }
    // Hides a shown sidebar for the crop and remembers to show it again.
    void collapseSidebarForCropInteraction();
    void restoreSidebarAfterCropInteractionIfNeeded();
    // Tightens the crop to the content: the edge profile first, the subject detector second. The
    // result may land later, and only while the image and the start rectangle are unchanged.
    void autoCropToContent();

    // Pixels from the top-left into points from the bottom-left; the zero rectangle without sizes.
    static QRectF convertAutoCropRectToImageCoordinates(const QRectF& pixelRectTopLeft,
                                                        const QSizeF& sourceImageSize,
                                                        const QSizeF& sourcePixelSize);

    // ---- Rotation ----
    bool canRotateImage() const;
    void rotateImage(bool clockwise);
    static AnnotationItem rotateAnnotation(const AnnotationItem& item, const QSizeF& oldSize, bool clockwise);
    static SharedImage rotated90(const SharedImage& image, bool clockwise);

    // ---- Base image, canvas effects and session ----
    SharedImage sourceImage() const { return m_sourceImage; }
    void setSourceImage(SharedImage image);
    // An image is loaded.
    bool hasImage() const { return m_sourceImage != nullptr; }
    std::optional<QUrl> sourceURL() const { return m_sourceURL; }
    // The base image is a preview of the full picture's point size while `awaitFull` (which blocks
    // until the decode ends, null when it failed) is pending: annotations go on in points, and
    // what needs the pixels (every export, rotation, cut-out, text recognition, combining) waits.
    void setAwaitedFullImage(std::function<SharedImage()> awaitFull);
    bool isAwaitingFullImage() const { return bool(m_awaitFullImage); }
    // The full picture in place of the preview, every edit kept; null reports `fullImageFailed`.
    void adoptFullImage(SharedImage full);
    // Waits for the full picture while the base image is a preview; false when it never came.
    bool settleFullImage();
    void setSourceURL(std::optional<QUrl> url);

    // ---- Text extraction and background cut-out ----
    bool canExtractText() const;
    // Recognizes the effective image's text, copies it and reports the outcome.
    void extractText();
    std::function<void(const AnnotateTextExtractionOutcome&)> onTextExtractionFinished;
    // Cuts the subject out of the source image (with an automatic crop when the setting allows).
    void applyBackgroundCutout();
    // Takes an automatic crop back unless the user changed it.
    void resetBackgroundCutoutState(bool markUnsaved);
    // The cut-out button: takes an applied cut-out back, else cuts the subject out.
    void toggleBackgroundCutout();
    // The services the image goes to, the shared ones when unset; the completion may run later.
    std::function<void(QImage, std::function<void(std::expected<QString, OCRProviderError>)>)> textRecognizer;
    std::function<void(QImage, ForegroundAutoCropPolicy,
                       std::function<void(std::expected<ForegroundCutoutResult, ForegroundCutoutError>)>)>
        foregroundExtractor;
    // ---- Automatic redaction ----
    // Scans the effective image for sensitive text and covers what it finds.
    void autoRedactSensitiveData();
    // Solid covers over the regions (image points, y down) clipped to the image, in one undo step;
    // returns how many were added.
    int applySensitiveRedactionRegions(const QList<AnnotateSensitiveRedactionRegion>& regions);
    // The scan the image goes to, the shared redaction service when unset; the completion may run later.
    std::function<void(QImage, std::function<void(AnnotateSensitiveRedactionOutcome)>)> sensitiveDataScanner;

    SharedImage effectiveSourceImage() const;
    // The effective image's rectangle at the origin, or 400 × 300 without an image.
    QRectF sourceImageBounds() const;
    // The combined layers' bounds in combine mode, else the image rectangle.
    QRectF effectiveContentBounds() const;
    std::optional<QUuid> quickAccessItemId() const { return m_quickAccessItemId; }
    std::optional<QUrl> cloudURL() const { return m_cloudURL; }
    void setCloudURL(std::optional<QUrl> url);
    std::optional<QString> cloudKey() const { return m_cloudKey; }
    void setCloudKey(std::optional<QString> key);
    bool isCloudStale() const { return m_isCloudStale; }
    void setCloudStale(bool stale);
    // The editor window floats above other windows.
    bool isPinned() const { return m_isPinned; }
    void setPinned(bool pinned);
    DragToAppPreparationState dragToAppPreparationState() const { return m_dragToAppPreparationState; }
    void setDragToAppPreparationState(DragToAppPreparationState state);

    // ---- Combine images ----
    void activateCombineMode(CombineImagesMode preferredMode);
    // Moves a layer's picture in the order (0 is the base image); one rotation undo step.
    void moveCombineImage(qsizetype index, qsizetype offset);
    // Reads a file (with its density) and adds it as a layer, or as the base image without one.
    bool importImage(const QUrl& url);
    // The new layer's annotation id; nothing when it became the base image or has no size.
    std::optional<QUuid> addImportedImage(SharedImage image, std::optional<QByteArray> sourceData);
    qint64 totalEmbeddedImagePixelCount(const QSet<QUuid>& assetIds) const;
    SharedImage embeddedCGImage(const QUuid& assetId);
    void translateAnnotations(double dx, double dy);
    // Places an image as an embedded-image annotation (one undo step); its bytes are kept.
    QUuid addEmbeddedImage(SharedImage image, QByteArray sourceData, const QRectF& bounds);

    bool requiresRenderedOutputForSharing() const;

    QHash<QUuid, QByteArray> embeddedImageAssetsSnapshotData();
    std::optional<CombineSessionSnapshot> combineSessionSnapshot() const;
    AnnotationSessionData sessionSnapshot(const QByteArray& originalImageData);

    void loadImage(SharedImage image, std::optional<QUrl> url);
    void replaceSourceImagePreservingAnnotations(SharedImage image, const QPointF& annotationOffset);
    void restoreEmbeddedImageAssets(const QHash<QUuid, QByteArray>& data);
    void restoreBackgroundCutout(bool isApplied, const std::optional<QByteArray>& cutoutImageData,
                                 bool didAutoApplyCrop, const std::optional<QRectF>& autoAppliedCropRect);
    void restoreCombineSession(const CombineSessionSnapshot& snapshot);
    // The editor window's restore, in its fixed order.
    void restoreSession(const AnnotationSessionData& session);
    // With the full picture (waiting for it), unless `awaitFullImage` is false: a view may draw
    // from the preview.
    std::optional<AnnotateRenderSnapshot> makeRenderSnapshot(bool awaitFullImage = true);

Q_SIGNALS:
    void sourceImageChanged();
    // The full picture of a preview did not decode.
    void fullImageFailed();
    void embeddedImageAssetsChanged();
    void dragToAppPreparationStateChanged();
    void sourceURLChanged();
    void cloudChanged();
    void isPinnedChanged();

private:
    // What the components report, announced as the signals above.
    void toolSelected(AnnotationToolType previous);
    void markDocumentChanged();

    void initializeCommon();
    // This object and its member components: what sends the change signals.
    QList<const QObject*> changeSources() const;

    // Edits
    void pruneUnusedEmbeddedAssets();
    QSet<QUuid> usedEmbeddedImageAssetIDs() const;

    // Clipboard
    std::optional<QByteArray> embeddedImageData(const QUuid& assetId);
    QHash<QUuid, QByteArray> embeddedImageDataFor(const QList<AnnotationItem>& items);
    QPointF pasteOffset(const QList<AnnotationItem>& items, int pasteIndex) const;
    QPointF clampedAnnotationOffset(const QList<AnnotationItem>& items, const QPointF& proposed) const;
    AnnotateDocumentState::AnnotationCloneResult
    cloneAnnotations(const QList<AnnotationItem>& items, const QPointF& offset,
                     const QHash<QUuid, QByteArray>& embeddedImageData) const;
    void appendClonedAnnotations(const AnnotateDocumentState::AnnotationCloneResult& result);

    // Text editing
    QRectF textLayoutArea() const;

    // Undo
    void commitOpenTextEdit();
    UndoEntry snapshotLike(const UndoEntry& entry) const;
    void restoreSnapshot(const UndoEntry& entry);
    void applySnapshot(const AnnotationSnapshot& snapshot);
    void applyRotationSnapshot(const RotationSnapshot& snapshot);
    void recordQuickPropertiesUndo();
    void dropSelectionAndEditingNotIn(const QList<AnnotationItem>& annotations);

    // Combine
    void updateImportWarningIfNeeded();

    // Compact toolbar
    QList<AnnotationItem> quorTargets(AnnotateQuorPropertiesKind kind) const;
    void editInBatch(const QList<AnnotationItem>& changing,
                     const std::function<void(const AnnotationItem&)>& edit);

    // Selection-wide styles
    QList<AnnotationItem>
    selectedAnnotationsWhere(const std::function<bool(const AnnotationItem&)>& test) const;
    void updateArrowGeometry(const QUuid& id,
                             const std::function<ArrowGeometry(const ArrowGeometry&)>& change);
    template <typename V>
    void setActiveArrowValue(void (AnnotateToolStyleState::*publish)(V), V value,
                             V (ArrowGeometry::*current)() const,
                             void (AnnotateState::*update)(const QUuid&, V));

    // Quick-properties bar
    QList<AnnotationItem>
    quickSelectionTargets(const std::function<bool(const AnnotationType&)>& matching) const;
    std::optional<AnnotationToolType> quickPropertiesCommonSelectedTool() const;
    double quickStrokeWidthValue() const;
    std::optional<AnnotationToolType> quickStrokeWidthSemanticTool() const;
    template <typename T>
    AnnotateQuickBinding<T>
    quickPropertyBinding(T fallback, const std::function<bool(const AnnotationType&)>& matching,
                         T AnnotationProperties::*field, std::function<PropertyEdit(const T&)> edit,
                         std::function<void(AnnotateState&, const T&)> whenUnmatched);

    // Crop
    void invalidateImageAnalysisProfiles();
    void autoCropWithProfile(const SharedImage& image, const QRectF& start,
                             const std::optional<CropEdgeProfile>& profile);
    // The subject-based suggestion inside `rect`, or nothing.
    void visionSuggestedAutoCropRect(const QRectF& rect, const SharedImage& image,
                                     std::function<void(std::optional<QRectF>)> done);
    void
    extractForeground(const QImage& image,
                      std::function<void(std::expected<ForegroundCutoutResult, ForegroundCutoutError>)> done);

    // Text extraction and cut-out
    void finishTextExtraction(const QUuid& operation, const SharedImage& image,
                              std::expected<QString, OCRProviderError> result);
    void finishSensitiveRedactionScan(const QUuid& operation, const SharedImage& image,
                                      const AnnotateSensitiveRedactionOutcome& outcome);
    void finishBackgroundCutout(const QUuid& operation, const SharedImage& source,
                                std::expected<ForegroundCutoutResult, ForegroundCutoutError> result);
    void applyCutoutSuggestedAutoCropIfNeeded(const ForegroundCutoutResult& result, const QImage& source,
                                              bool autoCropEnabled);

    // Session
    void resetCanvasForNewBaseImage(SharedImage image, std::optional<QUrl> url);

    AnnotateDocumentState m_document;
    AnnotateViewportState m_viewport;
    AnnotateUndoState m_history{{[this] { markDocumentChanged(); }, [this] { commitOpenTextEdit(); },
                                 [this](const UndoEntry& entry) { return snapshotLike(entry); },
                                 [this](const UndoEntry& entry) { restoreSnapshot(entry); }}};
    AnnotateTextEditingState m_textEditing{m_document,
                                           {[this] { return currentSnapshot(); },
                                            [this](const AnnotationSnapshot& snapshot) {
                                                m_history.pushUndoSnapshot(snapshot,
                                                                           snapshot.annotations.size());
                                            },
                                            [this] { return textLayoutArea(); }}};

    // Base image and cut-out
    SharedImage m_sourceImage;
    std::function<SharedImage()> m_awaitFullImage;
    bool m_fullImageFailed = false;
    std::optional<QUrl> m_sourceURL;

    // Identity
    std::optional<QUuid> m_quickAccessItemId;
    std::optional<QUrl> m_cloudURL;
    std::optional<QString> m_cloudKey;
    bool m_isCloudStale = false;
    bool m_isPinned = false;
    DragToAppPreparationState m_dragToAppPreparationState = DragToAppPreparationState::unavailable;

    // Canvas effects and presets

    AnnotateMockupState m_mockup{[this] { markDocumentChanged(); }};
    AnnotateCropState m_crop{
        {.rectChosen = [this](const QRectF& rect) { m_imageTasks.dropAutoCropMarkIfMoved(rect); },
         .profiledImage = [this] { return effectiveSourceImage(); },
         .hasProfiledBaseImage = [this] { return hasImage(); }}};
    AnnotateCombineState m_combine{m_document,
                                   {.baseBounds = [this] { return sourceImageBounds(); },
                                    .hasBaseImage = [this] { return hasImage(); }}};
    AnnotateImageTaskState m_imageTasks{{.cutoutImageChanged = [this] { invalidateImageAnalysisProfiles(); },
                                         .source = [this] { return effectiveSourceImage(); }}};
    AnnotateCanvasEffectsState m_canvasEffects;
    UserDefaults& m_defaults;
    AnnotateToolStyleState m_toolStyle;
};

// The bindings the quick-properties members return, complete for every caller.
#include "Features/Annotate/State/AnnotateQuickBinding.h"

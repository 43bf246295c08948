#pragma once

#include "Features/Annotate/Models/AnnotateCanvasPreset.h"
#include "Features/Annotate/Models/AnnotateCanvasPresetPayload.h"
#include "Features/Annotate/Models/AnnotateQuorDrawSettings.h"
#include "Features/Annotate/Models/AnnotateRenderSnapshot.h"
#include "Features/Annotate/Models/AnnotateToolSurface.h"
#include "Features/Annotate/Models/AnnotationCanvasEffects.h"
#include "Features/Annotate/Models/AnnotationItem.h"
#include "Features/Annotate/Models/AnnotationSessionData.h"
#include "Features/Annotate/Models/AnnotationToolType.h"
#include "Features/Annotate/Models/ArrowBendDirection.h"
#include "Features/Annotate/Models/ArrowEndpointStyle.h"
#include "Features/Annotate/Models/ArrowGeometry.h"
#include "Features/Annotate/Models/ArrowStyle.h"
#include "Features/Annotate/Models/ArrowType.h"
#include "Features/Annotate/Models/BlurType.h"
#include "Features/Annotate/Models/CombineImagesDirection.h"
#include "Features/Annotate/Models/CombineImagesMode.h"
#include "Features/Annotate/Models/CombineSessionSnapshot.h"
#include "Features/Annotate/Models/CropAspectRatio.h"
#include "Features/Annotate/Models/CropEdgeProfile.h"
#include "Features/Annotate/Models/LineDashStyle.h"
#include "Features/Annotate/Models/MockupPreset.h"
#include "Features/Annotate/Models/PersistedAnnotationItem.h"
#include "Features/Annotate/Models/TextPresentation.h"
#include "Features/Annotate/Models/WatermarkStyle.h"
#include "Features/Annotate/Services/AnnotateSensitiveRedactionService.h"
#include "Features/Annotate/Services/AnnotateTextLineProfile.h"
#include "Features/Annotate/Services/CombineImagesLayout.h"
#include "Features/Annotate/State/AnnotateToolDefaults.h"
#include "Features/Annotate/State/AnnotateUndoSnapshots.h"
#include "Services/Diagnostics/AppToastManager.h"
#include "Services/Media/Cutout/ForegroundAutoCropPolicy.h"
#include "Services/Media/Cutout/ForegroundCutoutError.h"
#include "Services/Media/Cutout/ForegroundCutoutResult.h"
#include "Services/Media/OCR/OCRProvider.h"

#include <QColor>
#include <QHash>
#include <QList>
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

// What a text extraction ended with, for the result notifier and the Image-to-Text panel.
struct AnnotateTextExtractionOutcome {
    enum class Kind { noText, copied, failed };
    Kind kind = Kind::noText;
    QString text;
    QString errorMessage;
    QList<QUrl> detectedURLs;
    // The area the text came from: the crop, else the whole image.
    QRectF sourceRect;
};

// The property group the compact toolbar shows.
enum class AnnotateQuorPropertiesKind { shape, text, tag, mosaic, highlight, watermark };
std::optional<AnnotateQuorPropertiesKind> quorPropertiesKind(AnnotationToolType tool);
// A text with the tag presentation and an anchor is a tag.
std::optional<AnnotateQuorPropertiesKind> quorPropertiesKind(const AnnotationItem& item);

// The document and tool state of one annotation editor or in-place annotation. Main thread
// only. Every assignment of a published value emits its signal, also when the value is
// unchanged: the views and several invariants rely on seeing each write.
//
// The members are implemented by concern: construction and selection (AnnotateState.cpp),
// annotation edits, clipboard, undo, tools, text, viewport, crop, rotation and the session
// (the AnnotateState*.cpp files beside it).
class AnnotateState : public QObject {
    Q_OBJECT

public:
    using EditorMode = AnnotateEditorMode;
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

    static constexpr qsizetype undoLimit = 50;
    // Duplicates and repeated pastes step 10 points right and 10 points down (y grows upward).
    static constexpr QPointF annotationDuplicationOffset{10, -10};
    static constexpr double combineSnapTolerance = 14;

    // ---- Document and selection ----
    const QList<AnnotationItem>& annotations() const { return m_annotations; }
    void setAnnotations(QList<AnnotationItem> annotations);
    const QSet<QUuid>& selectedAnnotationIds() const { return m_selectedAnnotationIds; }
    std::optional<QUuid> selectedAnnotationId() const { return m_selectedAnnotationId; }
    // A direct write, as a view binding makes it; the set follows.
    void setSelectedAnnotationId(std::optional<QUuid> id);
    // Keeps only identifiers in the document.
    void setSelectedAnnotationIds(const QSet<QUuid>& ids);
    std::optional<QUuid> editingTextAnnotationId() const { return m_editingTextAnnotationId; }
    void setEditingTextAnnotationId(std::optional<QUuid> id);
    bool hasUnsavedChanges() const { return m_hasUnsavedChanges; }
    void setHasUnsavedChanges(bool value);
    // The document was written: later edits, undo and redo mark it changed again.
    void markAsSaved();
    std::optional<AnnotationItem> annotation(const QUuid& id) const;

    // Redraw hints for the canvas, which takes and clears them.
    QList<QRectF> takePendingPropertyEditRects();
    struct PendingCanvasInvalidation {
        QList<QRectF> rects;
        bool needsFullRedraw = false;
    };
    // Both hints at once, cleared.
    PendingCanvasInvalidation consumePendingCanvasInvalidation();
    bool isApplyingPropertyEdit() const { return m_isApplyingPropertyEdit; }
    // Run for a double click on an empty part of the canvas (set by the editor host).
    std::function<void()> onCanvasDoubleClick;
    bool pendingFullCanvasInvalidation() const { return m_pendingFullCanvasInvalidation; }
    void clearPendingFullCanvasInvalidation() { m_pendingFullCanvasInvalidation = false; }

    std::optional<QPointF> canvasMouseLocation() const { return m_canvasMouseLocation; }
    void setCanvasMouseLocation(std::optional<QPointF> p) { m_canvasMouseLocation = p; }

    // ---- Annotation edits ----
    struct PropertyEdit {
        std::optional<double> strokeWidth = std::nullopt;
        std::optional<double> fontSize = std::nullopt;
        std::optional<QColor> strokeColor = std::nullopt;
        std::optional<QColor> fillColor = std::nullopt;
        std::optional<double> cornerRadius = std::nullopt;
        std::optional<double> opacity = std::nullopt;
        std::optional<double> rotationDegrees = std::nullopt;
        std::optional<WatermarkStyle> watermarkStyle = std::nullopt;
        std::optional<double> spotlightOpacity = std::nullopt;
        std::optional<LineDashStyle> lineStyle = std::nullopt;
    };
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
    void deselectAnnotation() { setSelectedAnnotationIds({}); }
    bool isAnnotationSelected(const QUuid& id) const { return m_selectedAnnotationIds.contains(id); }
    void finishTextEditing() { setEditingTextAnnotationId(std::nullopt); }
    // Appends a new annotation on top (the canvas records its checkpoint first).
    void addAnnotation(const AnnotationItem& item);
    qint64 nextCounterValue() const;

    // ---- Clipboard ----
    bool copySelectedAnnotations();
    bool pasteAnnotationsFromClipboard();
    bool duplicateSelectedAnnotations();

    // ---- Undo and redo ----
    bool canUndo() const { return m_canUndo; }
    bool canRedo() const { return m_canRedo; }
    qsizetype undoDepth() const { return m_undoStack.size(); }
    qsizetype redoDepth() const { return m_redoStack.size(); }
    void saveState();
    AnnotationSnapshot currentSnapshot() const;
    RotationSnapshot currentRotationSnapshot() const;
    void pushRotationUndo(RotationSnapshot snapshot);
    // Both do nothing while a canvas press lasts: the gesture's checkpoint and its write at the
    // release belong together.
    void undo();
    void redo();
    bool isCanvasPressActive() const { return m_isCanvasPressActive; }
    void setCanvasPressActive(bool active) { m_isCanvasPressActive = active; }
    void setQuickPropertiesControlEditing(bool editing);

    // ---- Tools and their defaults ----
    AnnotationToolType selectedTool() const { return m_selectedTool; }
    void setSelectedTool(AnnotationToolType tool);
    void activateTool(AnnotationToolType tool);
    std::function<void(AnnotationToolType)> onToolActivated;
    AnnotateToolSurface toolSurface() const { return m_toolSurface; }
    void setToolSurface(AnnotateToolSurface surface);

    // ---- Compact toolbar of the in-place surface ----
    const AnnotateQuorDrawSettings& quorDrawSettings() const { return m_quorDrawSettings; }
    // The only path that changes the settings; writes them when `persist` and anything is unsaved.
    void updateQuorDrawSettings(bool persist, const std::function<void(AnnotateQuorDrawSettings&)>& mutation);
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
    bool usesMosaicBrush() const;
    bool drawsHighlightShapes() const;
    // Appends an empty tag at the anchor and starts editing its label; the canvas checkpoints first.
    QUuid placeTagAnnotation(const QPointF& anchor);
    void flipTagLabel(const QUuid& id);
    AnnotationProperties annotationCreationProperties(AnnotationToolType tool) const;
    AnnotationProperties defaultAnnotationProperties(std::optional<AnnotationToolType> tool) const;
    void syncActiveToolProperties();

    // ---- Remembered styles (per tool, or shared while quick-properties sync is on) ----
    bool isQuickPropertiesSyncEnabled() const;
    // Remembers a change for one tool (absent members unchanged) and writes it to the defaults.
    void updateDefaultAnnotationProperties(AnnotationToolType tool, const PropertyEdit& edit);
    void rememberSharedAnnotationColor(const QColor& color);
    void rememberAnnotationPrimaryColor(const QColor& color, std::optional<AnnotationToolType> tool);
    void rememberAnnotationStrokeWidth(double width, std::optional<AnnotationToolType> tool);
    void rememberAnnotationCornerRadius(double radius, std::optional<AnnotationToolType> tool);
    void rememberAnnotationLineStyle(LineDashStyle style, std::optional<AnnotationToolType> tool);
    void rememberAnnotationFontSize(double size, std::optional<AnnotationToolType> tool);
    void rememberWatermarkOpacity(double opacity);
    void rememberWatermarkRotation(double degrees);
    void rememberAnnotationSpotlightOpacity(double opacity, std::optional<AnnotationToolType> tool);
    void rememberSharedAnnotationStrokeWidth(double width);
    void rememberSharedAnnotationCornerRadius(double radius);
    void rememberSharedSpotlightCornerRadius(double radius);
    void rememberSharedAnnotationLineStyle(LineDashStyle style);
    void rememberSharedAnnotationFontSize(double size);
    void rememberSharedWatermarkOpacity(double opacity);
    void rememberSharedWatermarkRotation(double degrees);
    // Alpha at most 0.001.
    static bool isTransparentColor(const QColor& color);
    static AnnotationProperties sanitizedAnnotationProperties(AnnotationProperties p,
                                                              AnnotationToolType tool);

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
    const QHash<AnnotationToolType, AnnotationProperties>& annotationToolProperties() const {
        return m_annotationToolProperties;
    }
    const SharedAnnotationParameterDefaults& sharedAnnotationParameterDefaults() const {
        return m_sharedParameterDefaults;
    }
    std::optional<QColor> sharedAnnotationColor() const { return m_sharedAnnotationColor; }

    // The per-property values the toolbars bind to.
    double strokeWidth() const { return m_strokeWidth; }
    QColor strokeColor() const { return m_strokeColor; }
    QColor fillColor() const { return m_fillColor; }
    double rectangleCornerRadius() const { return m_rectangleCornerRadius; }
    BlurType blurType() const { return m_blurType; }
    ArrowStyle arrowStyle() const { return m_arrowStyle; }
    ArrowType arrowType() const { return m_arrowType; }
    ArrowBendDirection arrowBendDirection() const { return m_arrowBendDirection; }
    ArrowEndpointStyle arrowStartHead() const { return m_arrowStartHead; }
    ArrowEndpointStyle arrowEndHead() const { return m_arrowEndHead; }
    QString watermarkText() const { return m_watermarkText; }
    double spotlightOpacity() const { return m_spotlightOpacity; }

    // ---- Text editing ----
    void beginTextEditing(const QUuid& id, bool recordsUndo);
    void updateAnnotationText(const QUuid& id, const QString& text);
    void commitTextEditing();
    void useAutomaticTextWidth(const QUuid& id);
    bool isAutoSizingText(const QUuid& id) const { return m_autoSizingTextAnnotationIDs.contains(id); }
    QRectF resizedTextBounds(const QUuid& id, const QString& text, const AnnotationProperties& properties,
                             const QRectF& currentBounds) const;
    // The recommended font size of a new text for the content's size.
    static double recommendedTextFontSize(const QSizeF& contentSize);

    // ---- Viewport ----
    EditorMode editorMode() const { return m_editorMode; }
    void setEditorMode(EditorMode mode);
    bool showSidebar() const { return m_showSidebar; }
    void setShowSidebar(bool show);
    void toggleSidebarVisibility();
    double zoomLevel() const { return m_zoomLevel; }
    void setZoomLevel(double zoom);
    double fitScale() const { return m_fitScale; }
    QSizeF baseCanvasDisplaySize() const { return m_baseCanvasDisplaySize; }
    QSizeF panOffset() const { return m_panOffset; }
    bool isCanvasPanningMode() const { return m_isCanvasPanningMode; }
    void setCanvasPanningMode(bool on);
    void updateViewportMetrics(const QSizeF& containerSize, const QSizeF& baseCanvasSize, double fitScale);
    double effectiveMaximumZoomLevel() const;
    QList<int> zoomMenuPresetPercents() const;
    double zoomLevelForDisplayedPercent(int percent) const;
    double actualPixelZoomLevel() const;
    int currentDisplayedZoomPercent() const;
    bool canPanInteractively() const;
    // Per axis, half of what the fitted canvas at `zoom` exceeds the container by; zero where it
    // fits and while either size is not yet positive.
    QSizeF panOverflow(double zoom) const;
    void pan(const QSizeF& delta);
    void resetPanIfNeeded();
    void clampPanOffset();
    // Offset of the image centre from the canvas centre for the alignment (y down).
    QPointF imageOffset(const QSizeF& canvasSize, const QSizeF& imageDisplaySize) const;

    // ---- Mockup ----
    double mockupRotationX() const { return m_mockupRotationX; }
    double mockupRotationY() const { return m_mockupRotationY; }
    double mockupRotationZ() const { return m_mockupRotationZ; }
    double mockupPerspective() const { return m_mockupPerspective; }
    double mockupShadowIntensity() const { return m_mockupShadowIntensity; }
    double mockupCornerRadius() const { return m_mockupCornerRadius; }
    double mockupPadding() const { return m_mockupPadding; }
    std::optional<QUuid> selectedMockupPresetId() const { return m_selectedMockupPresetId; }
    // Plain writes of the sidebar's controls.
    void setMockupRotationX(double value);
    void setMockupRotationY(double value);
    void setMockupRotationZ(double value);
    void setMockupPerspective(double value);
    void setMockupShadowIntensity(double value);
    void setMockupCornerRadius(double value);
    void setMockupPadding(double value);
    double mockupShadowRadius() const;
    double mockupShadowOffsetX() const;
    double mockupShadowOffsetY() const;
    void resetMockup();
    // Copies the tilt, perspective and padding; shadow and corners stay.
    void applyMockupPreset(const MockupPreset& preset);

    // ---- Crop ----
    std::optional<QRectF> cropRect() const { return m_cropRect; }
    void setCropRect(std::optional<QRectF> rect);
    std::optional<QRectF> originalCropRect() const { return m_originalCropRect; }
    bool isCropActive() const { return m_isCropActive; }
    void setCropActive(bool active);
    CropAspectRatio cropAspectRatio() const { return m_cropAspectRatio; }
    bool isCropPortraitOrientation() const { return m_isCropPortraitOrientation; }
    bool isCropResizing() const { return m_isCropResizing; }
    void setCropResizing(bool on) { m_isCropResizing = on; }
    bool isCropShiftLocked() const { return m_isCropShiftLocked; }
    void setCropShiftLocked(bool on) { m_isCropShiftLocked = on; }
    bool isCropInteractionActive() const;
    // The crop overlay draws its thirds grid.
    bool showCropGrid() const { return m_showCropGrid; }
    void setShowCropGrid(bool on) {
        m_showCropGrid = on;
        Q_EMIT cropChanged();
    }
    bool isCropEdgeSnappingEnabled() const { return m_isCropEdgeSnappingEnabled; }
    void setCropEdgeSnappingEnabled(bool on);
    bool isHighlighterTextSnappingEnabled() const { return m_isHighlighterTextSnappingEnabled; }
    void setHighlighterTextSnappingEnabled(bool on);
    void beginCropInteraction();
    void initializeCrop();
    void updateCropRect(const QRectF& rect);
    void applyCropAspectRatio(CropAspectRatio ratio);
    void toggleCropOrientation();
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

    // ---- Image-analysis profiles of the effective image, for crop-edge and highlighter snapping ----
    const std::optional<CropEdgeProfile>& cropEdgeProfile() const { return m_cropEdgeProfile; }
    const std::optional<AnnotateTextLineProfile>& textLineProfile() const { return m_textLineProfile; }
    // Each starts one off-main-thread analysis unless the current image's result is there.
    void prepareCropEdgeProfileIfNeeded();
    void prepareTextLineProfileIfNeeded();
    // The analyses, the real ones when unset; they may answer later, on the main thread.
    std::function<void(QImage, QSizeF, std::function<void(std::optional<CropEdgeProfile>)>)>
        cropEdgeProfileDetector;
    std::function<void(QImage, QSizeF, std::function<void(AnnotateTextLineProfile)>)> textLineDetector;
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
    void setSourceURL(std::optional<QUrl> url);
    SharedImage cutoutImage() const { return m_cutoutImage; }
    void setCutoutImage(SharedImage image);
    bool isCutoutApplied() const { return m_isCutoutApplied; }
    void setCutoutApplied(bool applied);
    bool isCutoutProcessing() const { return m_isCutoutProcessing; }
    std::optional<QString> cutoutErrorMessage() const { return m_cutoutErrorMessage; }
    // The failure was shown and dismissed.
    void clearCutoutErrorMessage() {
        m_cutoutErrorMessage.reset();
        Q_EMIT cutoutChanged();
    }
    bool didCutoutAutoApplyCrop() const { return m_didCutoutAutoApplyCrop; }

    // ---- Text extraction and background cut-out ----
    bool canExtractText() const;
    bool isOCRProcessing() const { return m_isOCRProcessing; }
    // Recognizes the effective image's text, copies it and reports the outcome.
    void extractText();
    std::function<void(const AnnotateTextExtractionOutcome&)> onTextExtractionFinished;
    // Cuts the subject out of the source image (with an automatic crop when the setting allows).
    void applyBackgroundCutout();
    // Takes an automatic crop back unless the user changed it.
    void resetBackgroundCutoutState(bool markUnsaved);
    // The cut-out button: takes an applied cut-out back, else cuts the subject out.
    void toggleBackgroundCutout();
    // The cut-out auto-crop setting of the standard domain; anything but a Boolean is true.
    static bool isBackgroundCutoutAutoCropEnabled();
    // The services the image goes to, the shared ones when unset; the completion may run later.
    std::function<void(QImage, std::function<void(std::expected<QString, OCRProviderError>)>)> textRecognizer;
    std::function<void(QImage, ForegroundAutoCropPolicy,
                       std::function<void(std::expected<ForegroundCutoutResult, ForegroundCutoutError>)>)>
        foregroundExtractor;
    // ---- Automatic redaction ----
    bool isSensitiveRedactionScanning() const { return m_isSensitiveRedactionScanning; }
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
    // Names the base layer in the layout; no annotation carries it.
    static inline const QUuid combineBaseLayerID{QStringLiteral("00000000-0000-0000-0000-000000000001")};
    bool isCombineMode() const { return m_isCombineMode; }
    CombineImagesMode combineMode() const { return m_combineMode; }
    CombineImagesDirection combineDirection() const { return m_combineDirection; }
    CombineImagesDirection combineResolvedDirection() const { return m_combineResolvedDirection; }
    double combineGap() const { return m_combineGap; }
    QRectF combineContentBounds() const { return m_combineContentBounds; }
    std::optional<QRectF> frozenCombineContentBounds() const { return m_frozenCombineContentBounds; }
    // Held by the canvas while a press lasts, so the extent stays put during a layer drag.
    void setFrozenCombineContentBounds(std::optional<QRectF> bounds);
    std::optional<QString> importWarningMessage() const { return m_importWarningMessage; }
    // The warning was shown.
    void consumeImportWarningMessage() {
        m_importWarningMessage.reset();
        Q_EMIT importWarningMessageChanged();
    }
    bool isManualImportSession() const { return m_isManualImportSession; }
    // A combine of imported files: its source is one of its inputs, never written or deleted.
    bool protectsSourceFiles() const { return m_isCombineMode && m_isManualImportSession; }
    void setManualImportSession(bool on) { m_isManualImportSession = on; }
    // The embedded images plus the base layer.
    qsizetype combineImageCount() const;
    void activateCombineMode(CombineImagesMode preferredMode);
    void setCombineMode(CombineImagesMode mode);
    void setCombineDirection(CombineImagesDirection direction);
    // Negative and NaN gaps count as 0.
    void setCombineGap(double gap);
    // Moves a layer's picture in the order (0 is the base image); one rotation undo step.
    void moveCombineImage(qsizetype index, qsizetype offset);
    void refreshCombineLayout();
    QList<CombineImagesLayoutItem> combineLayoutItems() const;
    // Reads a file (with its density) and adds it as a layer, or as the base image without one.
    bool importImage(const QUrl& url);
    // The new layer's annotation id; nothing when it became the base image or has no size.
    std::optional<QUuid> addImportedImage(SharedImage image, std::optional<QByteArray> sourceData);
    qint64 totalEmbeddedImagePixelCount(const QSet<QUuid>& assetIds) const;
    SharedImage embeddedCGImage(const QUuid& assetId);
    void translateAnnotations(double dx, double dy);
    const QHash<QUuid, SharedImage>& embeddedImageAssets() const { return m_embeddedImageAssets; }
    // Places an image as an embedded-image annotation (one undo step); its bytes are kept.
    QUuid addEmbeddedImage(SharedImage image, QByteArray sourceData, const QRectF& bounds);

    AnnotationCanvasEffects canvasEffectsSnapshot() const;
    // Bulk assignment of the canvas effects; it neither marks the document changed nor
    // counts as a user change of an automatically applied preset.
    void applyCanvasEffects(const AnnotationCanvasEffects& effects,
                            std::optional<QUuid> preferredSelectedCanvasPresetId = std::nullopt,
                            std::optional<bool> preferredPresetDirtyState = std::nullopt);
    // A user change of the canvas effects: marks the document changed.
    void setCanvasEffects(const AnnotationCanvasEffects& effects);
    // One effect at a time, as the sidebar binds them; each user change marks the document changed.
    void setBackgroundStyle(const BackgroundStyle& style);
    void setBlurredBackgroundEnabled(bool on);
    void setBlurredBackgroundEffect(BlurredBackgroundEffect effect);
    void setPadding(double value);
    void setShadowIntensity(double value);
    void setCanvasCornerRadius(double value);
    void setImageAlignment(ImageAlignment alignment);
    void setAspectRatio(AspectRatioOption ratio);
    void setAspectRatioOrientation(AspectRatioOrientation orientation);
    // Carried in the session only; no change handling.
    void setInset(double value);
    void setAutoBalance(bool on);
    // A slider's value while it is dragged; no change handling, the commit does that.
    std::optional<double> previewPadding() const { return m_previewPadding; }
    std::optional<double> previewInset() const { return m_previewInset; }
    std::optional<double> previewShadowIntensity() const { return m_previewShadowIntensity; }
    std::optional<double> previewCornerRadius() const { return m_previewCornerRadius; }
    void setPreviewPadding(std::optional<double> value);
    void setPreviewInset(std::optional<double> value);
    void setPreviewShadowIntensity(std::optional<double> value);
    void setPreviewCornerRadius(std::optional<double> value);
    double effectivePadding() const;
    double effectiveShadowIntensity() const;
    double effectiveCornerRadius() const;
    bool isBlurredBackgroundEffectActive() const;
    std::optional<QUrl> activeBlurredBackgroundURL() const;
    // The sidebar's no-background choice: no background, frame or ratio to speak of.
    bool isNoneCanvasEffectsActive() const;
    void resetCanvasEffectsToNone();
    // What the canvas draws; it never waits for a load.
    SharedImage cachedBackgroundImage(const QUrl& url) const;
    SharedImage cachedBlurredBackgroundImage(const QUrl& url) const;
    // For export: the cached image, else the file read now (not cached).
    SharedImage backgroundImage(const QUrl& url) const;
    SharedImage blurredBackgroundImage(const QUrl& url) const;
    // Loads a wallpaper preview and hands it to the callback on any thread; the system wallpaper
    // manager's previews when unset.
    std::function<void(const QUrl&, std::function<void(std::optional<QImage>)>)> backgroundPreviewLoader;
    std::optional<QUuid> selectedCanvasPresetId() const { return m_selectedCanvasPresetId; }
    bool isSelectedCanvasPresetDirty() const { return m_isSelectedCanvasPresetDirty; }
    bool isDefaultCanvasPresetAutoApplied() const { return m_isDefaultCanvasPresetAutoApplied; }
    bool requiresRenderedOutputForSharing() const;

    // ---- Canvas presets ----
    enum class CanvasPresetMutationResult {
        success,
        emptyName,
        limitReached,
        payloadUnavailable,
        presetNotFound
    };
    static constexpr qsizetype canvasPresetLimit = 20;
    // Display order: newest first, saved and updated presets moved to the front.
    const QList<AnnotateCanvasPreset>& canvasPresets() const { return m_canvasPresets; }
    std::optional<QUuid> defaultCanvasPresetId() const { return m_defaultCanvasPresetId; }
    bool isCanvasPresetLimitReached() const { return m_canvasPresets.size() >= canvasPresetLimit; }
    std::optional<AnnotateCanvasPreset> selectedCanvasPreset() const;
    std::optional<AnnotateCanvasPreset> defaultCanvasPreset() const;
    bool canUpdateSelectedCanvasPreset() const;
    bool isDefaultCanvasPreset(const AnnotateCanvasPreset& preset) const;
    QString nextSuggestedCanvasPresetName() const;
    void loadCanvasPresets();
    void recomputeCanvasPresetDirtyState();
    void applyCanvasPreset(const AnnotateCanvasPreset& preset, bool marksUnsaved);
    CanvasPresetMutationResult saveCurrentCanvasAsPreset(const QString& name);
    CanvasPresetMutationResult updateSelectedCanvasPreset();
    bool deleteCanvasPreset(const QUuid& id);
    void setDefaultCanvasPreset(const QUuid& id);
    void clearDefaultCanvasPreset();
    void toggleDefaultCanvasPreset(const QUuid& id);

    struct CutoutSnapshot {
        bool isApplied = false;
        std::optional<QByteArray> cutoutImageData;
        bool didAutoApplyCrop = false;
        std::optional<QRectF> autoAppliedCropRect;
    };
    CutoutSnapshot cutoutSnapshot() const;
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
    std::optional<AnnotateRenderSnapshot> makeRenderSnapshot();

Q_SIGNALS:
    void annotationsChanged();
    void selectionChanged();
    void editingTextAnnotationIdChanged();
    void hasUnsavedChangesChanged();
    void canUndoChanged();
    void canRedoChanged();
    void selectedToolChanged();
    void toolPropertiesChanged();
    void quorDrawSettingsChanged();
    void editorModeChanged();
    void showSidebarChanged();
    void zoomLevelChanged();
    void panOffsetChanged();
    void viewportMetricsChanged();
    void canvasPanningModeChanged();
    void cropChanged();
    void sourceImageChanged();
    void cutoutChanged();
    void imageAnalysisChanged();
    void embeddedImageAssetsChanged();
    void canvasEffectsChanged();
    void canvasPresetsChanged();
    void backgroundImagesChanged();
    void combineChanged();
    void mockupChanged();
    void importWarningMessageChanged();
    void dragToAppPreparationStateChanged();
    void sourceURLChanged();
    void cloudChanged();
    void isPinnedChanged();

private:
    void initializeCommon();
    void writeAnnotations(QList<AnnotationItem> annotations);
    qsizetype indexOf(const QUuid& id) const;
    QList<AnnotationItem> selectedAnnotationsInOrder() const;

    // Edits
    void pruneUnusedEmbeddedAssets();
    QSet<QUuid> usedEmbeddedImageAssetIDs() const;

    // Clipboard
    struct AnnotationClipboardPayload {
        QList<PersistedAnnotationItem> items;
        QHash<QUuid, QByteArray> embeddedImageData;
        QList<AnnotationItem> annotationItems() const;
    };
    struct AnnotationCloneResult {
        QList<AnnotationItem> annotations;
        QHash<QUuid, SharedImage> images;
        QHash<QUuid, QByteArray> data;
        QSet<QUuid> autoSizingIDs;
    };
    std::optional<QByteArray> embeddedImageData(const QUuid& assetId);
    QHash<QUuid, QByteArray> embeddedImageDataFor(const QList<AnnotationItem>& items);
    QPointF pasteOffset(const QList<AnnotationItem>& items, int pasteIndex) const;
    QPointF clampedAnnotationOffset(const QList<AnnotationItem>& items, const QPointF& proposed) const;
    AnnotationCloneResult cloneAnnotations(const QList<AnnotationItem>& items, const QPointF& offset,
                                           const QHash<QUuid, QByteArray>& embeddedImageData) const;
    void appendClonedAnnotations(const AnnotationCloneResult& result);

    // Undo
    void pushUndoSnapshot(AnnotationSnapshot snapshot, qsizetype annotationCount);
    void pushEntry(UndoEntry entry);
    void applySnapshot(const AnnotationSnapshot& snapshot);
    void applyRotationSnapshot(const RotationSnapshot& snapshot);
    void recordTextEditingUndoIfNeeded(const QUuid& id, const QString& newText);
    void recordQuickPropertiesUndo();
    void setCanUndo(bool v);
    void setCanRedo(bool v);
    bool refusesHistoryStepDuringPress(const char* step) const;
    void dropSelectionAndEditingNotIn(const QList<AnnotationItem>& annotations);

    // Tools
    void onSelectedToolChanged(AnnotationToolType previous);
    AnnotationProperties baseAnnotationProperties(AnnotationToolType tool) const;
    void applySharedParameters(AnnotationProperties& p, std::optional<AnnotationToolType> tool) const;
    void applyToolPropertiesToLegacyState(const AnnotationProperties& p, AnnotationToolType tool);
    bool shouldUseRecommendedTextFontSize() const;
    void loadSharedAnnotationColor();
    void loadSharedAnnotationParameterDefaults();
    void loadAnnotationToolProperties();
    void persistAnnotationToolProperties();
    void persistSharedAnnotationParameterDefaults();
    void applySynchronizedQuickProperties(AnnotationProperties& p, AnnotationToolType tool) const;
    void applySharedAnnotationColorToToolDefaults(const QColor& color);

    void writeMockupValue(double& field, double value);

    // Canvas effects
    void writeCanvasEffects(const std::function<void(AnnotationCanvasEffects&)>& change);
    void assignCanvasEffects(const AnnotationCanvasEffects& effects);
    void handleCanvasEffectDidChange();
    void withCanvasEffectChangeTrackingSuspended(const std::function<void()>& body);
    std::optional<AnnotateCanvasPresetPayload> currentCanvasPresetPayload() const;
    void loadBackgroundImage(const QUrl& url);
    void applyLoadedBackgroundImage(const QUrl& url, const std::optional<QImage>& image);
    void refreshCachedBlurredBackgroundImage();
    SharedImage makeBlurredBackgroundImage(const SharedImage& image) const;

    // Canvas presets
    QString uniqueCanvasPresetName(const QString& name, std::optional<QUuid> excludingId) const;
    void restoreCanvasPresetSelection(std::optional<QUuid> preferredSelectedCanvasPresetId,
                                      std::optional<bool> preferredPresetDirtyState);
    void applyDefaultCanvasPresetForNewImageIfNeeded();
    void persistCanvasPresets();
    std::optional<AnnotateCanvasPreset> canvasPreset(const std::optional<QUuid>& id) const;

    // Combine
    void captureCurrentFreeCombineBounds();
    void applyAutomaticCombineLayout();
    void restoreFreeCombineBounds();
    void updateCombineContentBounds();
    QRectF importedImagePlacementBounds(const QSizeF& size) const;
    void updateImportWarningIfNeeded();

    // Compact toolbar
    void syncLegacyToolStateFromQuorSettings();
    QList<AnnotationItem> quorTargets(AnnotateQuorPropertiesKind kind) const;
    void editInBatch(const QList<AnnotationItem>& changing,
                     const std::function<void(const AnnotationItem&)>& edit);

    // Selection-wide styles
    QList<AnnotationItem>
    selectedAnnotationsWhere(const std::function<bool(const AnnotationItem&)>& test) const;
    void updateArrowGeometry(const QUuid& id,
                             const std::function<ArrowGeometry(const ArrowGeometry&)>& change);
    template <typename V>
    void setActiveArrowValue(V& published, std::optional<QString>& shared, V value,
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
    quickPropertyBinding(T fallback, std::function<bool(const AnnotationType&)> matching,
                         T AnnotationProperties::*field, std::function<PropertyEdit(const T&)> edit,
                         std::function<void(AnnotateState&, const T&)> whenUnmatched);

    // Crop
    void clearCutoutAutoCropTracking();
    void dropAutoCropMarkIfMoved(const QRectF& rect);
    static QRectF withMinimumCropSize(const QRectF& rect);
    static bool approximatelyEqual(const QRectF& a, const QRectF& b, double tolerance = 0.5);
    void invalidateImageAnalysisProfiles();
    void detectCropEdgeProfile(const SharedImage& image,
                               std::function<void(std::optional<CropEdgeProfile>)> done);
    void autoCropWithProfile(const SharedImage& image, const QRectF& start,
                             const std::optional<CropEdgeProfile>& profile);
    // The subject-based suggestion inside `rect`, or nothing.
    void visionSuggestedAutoCropRect(const QRectF& rect, const SharedImage& image,
                                     std::function<void(std::optional<QRectF>)> done);
    void
    extractForeground(const QImage& image,
                      std::function<void(std::expected<ForegroundCutoutResult, ForegroundCutoutError>)> done);

    // Text extraction and cut-out
    bool finishOCRExtraction(const QUuid& operation, const SharedImage& image);
    void finishTextExtraction(const QUuid& operation, const SharedImage& image,
                              std::expected<QString, OCRProviderError> result);
    void cancelOCRExtraction();
    void finishSensitiveRedactionScan(const QUuid& operation, const SharedImage& image,
                                      const AnnotateSensitiveRedactionOutcome& outcome);
    void updateSensitiveRedactionToast(const QString& message, AppToastStyle style);
    void cancelSensitiveRedactionScan();
    void finishBackgroundCutout(const QUuid& operation, const SharedImage& source,
                                std::expected<ForegroundCutoutResult, ForegroundCutoutError> result);
    void applyCutoutSuggestedAutoCropIfNeeded(const ForegroundCutoutResult& result, const QImage& source,
                                              bool autoCropEnabled);

    // Session
    void resetCanvasForNewBaseImage(SharedImage image, std::optional<QUrl> url);

    struct CropInteractionContext {
        AnnotationToolType selectedTool = AnnotationToolType::selection;
        QSet<QUuid> selectedAnnotationIds;
        std::optional<QRectF> cropRect;
        bool didCutoutAutoApplyCrop = false;
        std::optional<QRectF> cutoutAutoAppliedCropRect;
    };

    UserDefaults& m_defaults;

    // Base image and cut-out
    SharedImage m_sourceImage;
    std::optional<QUrl> m_sourceURL;
    SharedImage m_cutoutImage;
    bool m_isCutoutApplied = false;
    bool m_isCutoutProcessing = false;
    bool m_isOCRProcessing = false;
    std::optional<QUuid> m_activeOCROperationID;
    std::optional<AppToastHandle> m_ocrToast;
    bool m_isSensitiveRedactionScanning = false;
    std::optional<QUuid> m_activeSensitiveRedactionOperationID;
    std::optional<AppToastHandle> m_sensitiveRedactionToast;
    std::optional<QString> m_cutoutErrorMessage;
    std::optional<QUuid> m_activeCutoutOperationID;
    bool m_didCutoutAutoApplyCrop = false;
    std::optional<QRectF> m_cutoutAutoAppliedCropRect;

    // Identity
    std::optional<QUuid> m_quickAccessItemId;
    std::optional<QUrl> m_cloudURL;
    std::optional<QString> m_cloudKey;
    bool m_isCloudStale = false;
    bool m_isPinned = false;
    DragToAppPreparationState m_dragToAppPreparationState = DragToAppPreparationState::unavailable;

    // Tools
    AnnotationToolType m_selectedTool = AnnotationToolType::selection;
    AnnotateToolSurface m_toolSurface = AnnotateToolSurface::editor;
    AnnotateQuorDrawSettings m_quorDrawSettings;
    bool m_hasUnsavedQuorDrawSettings = false;
    double m_strokeWidth = 3;
    QColor m_strokeColor;
    QColor m_fillColor = QColor(Qt::transparent);
    double m_rectangleCornerRadius = 0;
    BlurType m_blurType = BlurType::pixelated;
    ArrowStyle m_arrowStyle = ArrowStyle::straight;
    ArrowType m_arrowType = ArrowType::tapered;
    ArrowBendDirection m_arrowBendDirection = ArrowBendDirection::primary;
    ArrowEndpointStyle m_arrowStartHead = ArrowEndpointStyle::none;
    ArrowEndpointStyle m_arrowEndHead = ArrowEndpointStyle::arrow;
    QString m_watermarkText = QStringLiteral("Zelk Rovozizoro");
    double m_spotlightOpacity = 0.5;
    QHash<AnnotationToolType, AnnotationProperties> m_annotationToolProperties;
    std::optional<QColor> m_sharedAnnotationColor;
    SharedAnnotationParameterDefaults m_sharedParameterDefaults;

    // Gestures and undo
    bool m_isQuickPropertiesGestureEditing = false;
    std::optional<AnnotationSnapshot> m_quickPropertiesGestureUndoSnapshot;
    std::optional<TextEditingUndoTransaction> m_textEditingUndoTransaction;
    QList<UndoEntry> m_undoStack;
    QList<UndoEntry> m_redoStack;
    bool m_canUndo = false;
    bool m_canRedo = false;
    bool m_isCanvasPressActive = false;

    // Clipboard
    std::optional<AnnotationClipboardPayload> m_annotationClipboardPayload;
    int m_annotationPasteCount = 0;
    std::optional<QPointF> m_canvasMouseLocation;

    // Page and viewport
    EditorMode m_editorMode = EditorMode::annotate;
    bool m_showSidebar = false;
    double m_zoomLevel = 1;
    QSizeF m_baseCanvasDisplaySize{0, 0};
    double m_fitScale = 1;
    QSizeF m_panOffset{0, 0};
    bool m_isCanvasPanningMode = false;
    QSizeF m_canvasContainerSize{0, 0};

    // Combine
    bool m_isCombineMode = false;
    CombineImagesMode m_combineMode = CombineImagesMode::autoStitch;
    CombineImagesDirection m_combineDirection = CombineImagesDirection::smart;
    CombineImagesDirection m_combineResolvedDirection = CombineImagesDirection::horizontal;
    double m_combineGap = 0;
    QRectF m_combineContentBounds;
    std::optional<QRectF> m_frozenCombineContentBounds;
    QHash<QUuid, QRectF> m_freeCombineBoundsByAnnotationID;
    std::optional<QString> m_importWarningMessage;
    std::optional<QString> m_lastImportWarningSignature;
    bool m_isManualImportSession = false;

    // Canvas effects and presets
    AnnotationCanvasEffects m_canvasEffects;
    bool m_suppressCanvasEffectChangeTracking = false;
    AnnotateCanvasPresetStore& m_canvasPresetStore;
    bool m_appliesDefaultCanvasPresetOnNewImages = false;
    QList<AnnotateCanvasPreset> m_canvasPresets;
    std::optional<QUuid> m_defaultCanvasPresetId;
    std::optional<QUuid> m_selectedCanvasPresetId;
    bool m_isSelectedCanvasPresetDirty = false;
    bool m_isDefaultCanvasPresetAutoApplied = false;
    std::optional<double> m_previewPadding;
    std::optional<double> m_previewInset;
    std::optional<double> m_previewShadowIntensity;
    std::optional<double> m_previewCornerRadius;
    SharedImage m_cachedBackgroundImage;
    SharedImage m_cachedBlurredImage;
    std::optional<QUrl> m_cachedBackgroundURL;
    std::optional<QUrl> m_loadingBackgroundURL;
    double m_mockupRotationX = 0;
    double m_mockupRotationY = 0;
    double m_mockupRotationZ = 0;
    double m_mockupPerspective = 0.5;
    double m_mockupShadowIntensity = 0.3;
    double m_mockupCornerRadius = 12;
    double m_mockupPadding = 40;
    std::optional<QUuid> m_selectedMockupPresetId;

    // Annotations and embedded images
    QList<AnnotationItem> m_annotations;
    bool m_isApplyingPropertyEdit = false;
    QList<QRectF> m_pendingPropertyEditRects;
    bool m_pendingFullCanvasInvalidation = false;
    QHash<QUuid, SharedImage> m_embeddedImageAssets;
    QHash<QUuid, QByteArray> m_embeddedImageSourceData;
    QHash<QUuid, QByteArray> m_embeddedImageSnapshotCacheData;
    QHash<QUuid, SharedImage> m_embeddedImageCGImageCache;
    QSet<QUuid> m_autoSizingTextAnnotationIDs;

    // Selection and text editing
    bool m_isSynchronizingSelection = false;
    std::optional<QUuid> m_selectedAnnotationId;
    QSet<QUuid> m_selectedAnnotationIds;
    std::optional<QUuid> m_editingTextAnnotationId;
    bool m_hasUnsavedChanges = false;

    // Crop
    std::optional<QRectF> m_cropRect;
    std::optional<QRectF> m_originalCropRect;
    std::optional<CropInteractionContext> m_cropInteractionContext;
    bool m_isCropActive = false;
    CropAspectRatio m_cropAspectRatio = CropAspectRatio::free;
    bool m_isCropPortraitOrientation = false;
    bool m_isCropResizing = false;
    bool m_isCropShiftLocked = false;
    bool m_showCropGrid = true;
    bool m_shouldRestoreSidebarAfterCropInteraction = false;
    bool m_isCropEdgeSnappingEnabled = true;
    bool m_isHighlighterTextSnappingEnabled = true;
    // Each profile with the image it belongs to; held so that the identity cannot be reused.
    std::optional<CropEdgeProfile> m_cropEdgeProfile;
    SharedImage m_cropEdgeProfileImageID;
    std::optional<AnnotateTextLineProfile> m_textLineProfile;
    SharedImage m_textLineProfileImageID;
};

// A two-way binding of one quick-properties control. It holds the state weakly: once the editor
// is gone it reads its fixed fallback and ignores writes.
template <typename T> class AnnotateQuickBinding {
public:
    AnnotateQuickBinding(AnnotateState* state, T fallback, std::function<T(const AnnotateState&)> get,
                         std::function<void(AnnotateState&, const T&)> set)
        : m_state(state), m_fallback(std::move(fallback)), m_get(std::move(get)), m_set(std::move(set)) {}
    T value() const { return m_state ? m_get(*m_state) : m_fallback; }
    void setValue(const T& value) const {
        if (m_state)
            m_set(*m_state, value);
    }

private:
    QPointer<AnnotateState> m_state;
    T m_fallback;
    std::function<T(const AnnotateState&)> m_get;
    std::function<void(AnnotateState&, const T&)> m_set;
};

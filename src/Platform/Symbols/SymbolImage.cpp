/*
 * Turns a symbol name into a picture, either from a Breeze icon file recoloured in a tint or from
 * a glyph drawn in code. A lookup starts at the constant table, which gives an icon name and a
 * drawing function; the icon name leads to a list of files, the list to the file nearest the
 * wanted pixel size, and that file to an image. When a step yields nothing usable, the tinted
 * route falls back to the drawing function. The folder indexes and the file lists are kept for the
 * life of the process, while rendered images are made anew on each call.
 */
#include "Platform/Symbols/SymbolImage.h"

#include "Platform/Symbols/SymbolGlyphs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>

namespace SymbolImage {
namespace {

using namespace Glyphs;

// The views point at string literals, which live as long as the program, so rows can be constants
// and nothing owns the text. Several symbols may share one icon name: "scissors" has its own,
// while "arrow.uturn.backward" and "arrow.uturn.left" both lead to "edit-undo".
struct Row {
    QStringView symbol;
    QStringView iconName; // freedesktop icon theme name
    // Called without a null check when the symbol is drawn, so a row needs a real function here
    // even if its icon is expected to come from the theme.
    Glyph glyph;
};

// One row per symbol name in use. Monochrome ("-symbolic") names take the tint best.
// A plain array: deducing std::array over this many rows passes clang's nesting limit.
constexpr Row kTable[]{
    // A glyph body that takes just a painter goes in through `stroked`, which gives it the
    // signature of `Glyph` and sets up the grid and pen. The functions that take the rectangle and
    // tint themselves are named directly.
    Row{u"exclamationmark.circle.fill", u"emblem-important-symbolic", drawExclamationCircleFill},
    Row{u"info.circle", u"help-about-symbolic", drawInfoCircle},
    // The settings panes.
    Row{u"globe", u"preferences-desktop-locale", stroked<drawGlobe>},
    // The status menu and the tray icon.
    Row{u"viewfinder", u"crosshairs", stroked<drawViewfinder>},
    Row{u"camera.viewfinder", u"camera-photo-symbolic", stroked<drawCameraViewfinder>},
    Row{u"camera.fill", u"camera-photo-symbolic", stroked<drawCameraFill>},
    Row{u"scissors", u"edit-cut", stroked<drawScissors>},
    Row{u"photo.on.rectangle", u"insert-image", stroked<drawPhotoOnRectangle>},
    // The empty editor's drop zone.
    Row{u"photo.on.rectangle.angled", u"insert-image", stroked<drawPhotoOnRectangle>},
    Row{u"photo.badge.arrow.down", u"document-import", stroked<drawPhotoBadgeArrowDown>},
    Row{u"pencil.and.outline", u"edit-image", stroked<drawPencilAndOutline>},
    Row{u"macwindow.on.rectangle", u"window-duplicate", stroked<drawMacwindowOnRectangle>},
    Row{u"square.on.square", u"edit-copy", stroked<drawSquareOnSquare>},
    Row{u"rectangle.3.group", u"view-grid", stroked<drawRectangle3Group>},
    Row{u"arrow.triangle.2.circlepath", u"view-refresh", stroked<drawArrowTriangle2Circlepath>},
    Row{u"stop.fill", u"media-playback-stop", stroked<drawStopFill>},
    Row{u"stop.circle.fill", u"media-playback-stop", stroked<drawStopCircleFill>},
    Row{u"pause.fill", u"media-playback-pause", stroked<drawPauseFill>},
    Row{u"play.fill", u"media-playback-start", stroked<drawPlayFill>},
    Row{u"lock.shield", u"security-high", stroked<drawLockShield>},
    Row{u"sparkles", u"tools-wizard", stroked<drawSparkles>},
    Row{u"gear", u"configure", stroked<drawGear>},
    Row{u"power", u"system-shutdown", stroked<drawPower>},
    // Shortcut controls and the cheat sheet.
    Row{u"return", u"keyboard-enter", drawGeneric},
    Row{u"arrow.counterclockwise", u"edit-undo", drawGeneric},
    Row{u"exclamationmark.triangle", u"dialog-warning", drawGeneric},
    Row{u"exclamationmark.triangle.fill", u"dialog-warning", drawGeneric},
    Row{u"xmark.octagon.fill", u"dialog-error", drawGeneric},
    Row{u"xmark.circle.fill", u"window-close", drawGeneric},
    Row{u"xmark", u"window-close", drawGeneric},
    Row{u"rectangle.dashed", u"select-rectangular", stroked<drawRectangleDashed>},
    Row{u"rectangle.dashed.and.paperclip", u"view-fullscreen", drawGeneric},
    Row{u"arrow.clockwise", u"view-refresh", drawGeneric},
    Row{u"pencil.and.scribble", u"draw-freehand", stroked<drawPencilAndScribble>},
    Row{u"macwindow", u"window", stroked<drawMacwindow>},
    Row{u"arrow.up.and.down", u"transform-move-vertical", drawGeneric},
    Row{u"person.crop.rectangle", u"user-identity", stroked<drawPersonCropRectangle>},
    Row{u"text.viewfinder", u"insert-text", stroked<drawTextViewfinder>},
    Row{u"dot.viewfinder", u"crosshairs", stroked<drawDotViewfinder>},
    // The video editor's zoom badge and the automatic zoom's chips.
    Row{u"plus.magnifyingglass", u"zoom-in", stroked<drawPlusMagnifyingglass>},
    Row{u"camera.metering.center.weighted", u"crosshairs", stroked<drawCameraMeteringCenterWeighted>},
    Row{u"record.circle", u"media-record", stroked<drawRecordCircle>},
    Row{u"pause.circle", u"media-playback-pause", drawGeneric},
    Row{u"pencil.tip.crop.circle", u"draw-brush", drawGeneric},
    Row{u"pencil.tip.crop.circle.fill", u"draw-brush", drawGeneric},
    Row{u"arrow.counterclockwise.circle", u"edit-undo", drawGeneric},
    Row{u"trash.circle", u"edit-delete", drawGeneric},
    Row{u"film", u"video-x-generic", stroked<drawFilm>},
    Row{u"icloud.and.arrow.up", u"cloud-upload", stroked<drawIcloudAndArrowUp>},
    Row{u"list.bullet.rectangle", u"view-list-details", stroked<drawListBulletRectangle>},
    Row{u"clock.arrow.circlepath", u"document-open-recent", stroked<drawClockArrowCirclepath>},
    Row{u"arrow.left.and.right", u"transform-move-horizontal", drawGeneric},
    Row{u"doc.on.doc", u"edit-copy", drawGeneric},
    Row{u"square.and.arrow.down", u"document-save", drawGeneric},
    Row{u"square.and.arrow.down.on.square", u"document-save-as", drawGeneric},
    Row{u"trash", u"edit-delete", drawGeneric},
    Row{u"pencil", u"document-edit", drawGeneric},
    Row{u"pin", u"pin", drawGeneric},
    // The quick-access cards and pinned screenshots.
    Row{u"pin.fill", u"pin", drawGeneric},
    Row{u"folder", u"folder", drawGeneric},
    Row{u"checkmark", u"checkmark", drawGeneric},
    Row{u"checkmark.icloud", u"state-ok", drawGeneric},
    Row{u"lock.open", u"object-unlocked", drawGeneric},
    Row{u"lock.fill", u"object-locked", drawGeneric},
    Row{u"doc.fill", u"document-new", drawGeneric},
    Row{u"arrow.down.right.and.arrow.up.left", u"zoom-fit-best", drawGeneric},
    Row{u"rectangle.on.rectangle", u"view-split-left-right", drawGeneric},
    Row{u"shield.lefthalf.filled", u"security-high", drawGeneric},
    Row{u"cursorarrow", u"edit-select", drawGeneric},
    // The capture settings pane.
    Row{u"bell.badge", u"preferences-desktop-notification-bell", drawGeneric},
    Row{u"bell.badge.circle.fill", u"preferences-desktop-notification-bell", drawGeneric},
    Row{u"circle.grid.3x3", u"view-grid", drawGeneric},
    Row{u"cursorarrow.click.2", u"input-mouse", drawGeneric},
    Row{u"cursorarrow.rays", u"input-mouse", drawGeneric},
    Row{u"doc.on.clipboard", u"edit-paste", drawGeneric},
    Row{u"ellipsis.circle", u"overflow-menu", drawGeneric},
    Row{u"eye.slash", u"view-hidden", drawGeneric},
    Row{u"gauge.with.dots.needle.33percent", u"speedometer", drawGeneric},
    // The timeline's zoom and speed rows.
    Row{u"gauge.with.dots.needle.67percent", u"speedometer", drawGeneric},
    Row{u"speedometer", u"speedometer", drawGeneric},
    Row{u"hare.fill", u"media-seek-forward", drawGeneric},
    Row{u"tortoise.fill", u"media-seek-backward", drawGeneric},
    Row{u"trash.fill", u"edit-delete", drawGeneric},
    Row{u"info.circle.fill", u"dialog-information", drawGeneric},
    Row{u"mic.badge.plus", u"audio-input-microphone", drawGeneric},
    Row{u"mic.fill", u"audio-input-microphone", drawGeneric},
    Row{u"ant.fill", u"tools-report-bug", drawGeneric},
    Row{u"keyboard", u"input-keyboard", drawGeneric},
    Row{u"hand.raised.fill", u"preferences-desktop-accessibility", drawGeneric},
    Row{u"bell.badge.fill", u"preferences-desktop-notification-bell", drawGeneric},
    Row{u"rectangle.dashed.badge.record", u"media-record", drawGeneric},
    Row{u"menubar.arrow.up.rectangle", u"view-list-details", drawGeneric},
    Row{u"rectangle.center.inset.filled", u"select-rectangular", drawGeneric},
    Row{u"rectangle.on.rectangle.angled", u"window-duplicate", drawGeneric},
    Row{u"server.rack", u"network-server", drawGeneric},
    Row{u"speaker.wave.3.fill", u"audio-volume-high", drawGeneric},
    Row{u"textformat.abc", u"format-text-bold", drawGeneric},
    Row{u"textformat.size", u"format-font-size-more", drawGeneric},
    Row{u"viewfinder.circle", u"zoom-select", drawGeneric},
    Row{u"wand.and.sparkles", u"tools-wizard", drawGeneric},
    Row{u"widget.small", u"view-list-icons", drawGeneric},
    Row{u"crop", u"transform-crop", drawGeneric},
    Row{u"rectangle", u"draw-rectangle", stroked<drawRectangleLandscape>},
    // Breeze has outlined rectangles only: the filled one is drawn here, beside the outlined tool.
    Row{u"rectangle.fill", u"draw-rectangle-filled", stroked<drawRectangleFill>},
    Row{u"oval", u"draw-ellipse", drawGeneric},
    Row{u"arrow.up.right", u"draw-arrow", drawGeneric},
    Row{u"line.diagonal", u"draw-line", drawGeneric},
    Row{u"textformat", u"draw-text", drawGeneric},
    Row{u"highlighter", u"draw-highlight", drawGeneric},
    Row{u"mosaic", u"blurfx", drawGeneric},
    Row{u"flashlight.on.fill", u"flashlight-on", drawGeneric},
    Row{u"number.circle", u"format-list-ordered", drawGeneric},
    Row{u"seal", u"draw-star", drawGeneric},
    Row{u"arrow.uturn.backward", u"edit-undo", drawGeneric},
    Row{u"arrow.uturn.forward", u"edit-redo", drawGeneric},
    Row{u"escape", u"go-previous", drawGeneric},
    Row{u"arrow.up.arrow.down.arrow.left.arrow.right", u"transform-move", drawGeneric},
    // The capture output panels and the link prompt.
    Row{u"link", u"insert-link", drawGeneric},
    // The in-place capture's compact toolbar.
    Row{u"circle", u"draw-ellipse", drawGeneric},
    Row{u"arrow.right", u"draw-arrow-forward", drawGeneric},
    Row{u"tag", u"tag", drawGeneric},
    Row{u"checkerboard.rectangle", u"blurfx", drawGeneric},
    Row{u"water.waves", u"insert-text", drawGeneric},
    Row{u"translate", u"languages", drawGeneric},
    Row{u"qrcode.viewfinder", u"view-barcode-qr", drawGeneric},
    Row{u"rectangle.expand.vertical", u"transform-scale", drawGeneric},
    Row{u"arrow.down.to.line", u"download", drawGeneric},
    Row{u"arrow.up.and.down.text.horizontal", u"transform-move-vertical", drawGeneric},
    Row{u"chevron.down", u"arrow-down", drawGeneric},
    Row{u"chevron.up", u"arrow-up", drawGeneric},
    Row{u"photo", u"image-x-generic", drawGeneric},
    // The history panel: GIF records and the button that opens the whole history.
    Row{u"photo.stack", u"image-x-generic", drawGeneric},
    Row{u"arrow.up.forward.app", u"window-new", drawGeneric},
    Row{u"rectangle.split.3x1", u"view-split-left-right", drawGeneric},
    Row{u"rectangle.split.1x2", u"view-split-top-bottom", drawGeneric},
    Row{u"star", u"rating-unrated", drawGeneric},
    Row{u"star.fill", u"rating", drawGeneric},
    Row{u"paintbrush.pointed", u"draw-brush", drawGeneric},
    Row{u"drop.halffull", u"color-fill", drawGeneric},
    Row{u"app", u"draw-rectangle-rounded", drawGeneric},
    Row{u"wand.and.stars", u"tools-wizard", drawGeneric},
    // The settings window's sidebar, navigation and rows.
    Row{u"chevron.left", u"go-previous", drawGeneric},
    Row{u"chevron.right", u"go-next", drawGeneric},
    Row{u"gearshape", u"configure", drawGeneric},
    Row{u"slider.horizontal.3", u"preferences-other", drawGeneric},
    Row{u"line.3.horizontal", u"open-menu-symbolic", stroked<drawThreeLines>},
    Row{u"power.circle", u"system-shutdown", stroked<drawPower>},
    Row{u"speaker.wave.2", u"audio-volume-high", drawGeneric},
    Row{u"speaker.slash", u"audio-volume-muted", drawGeneric},
    Row{u"mic", u"audio-input-microphone", drawGeneric},
    Row{u"mic.slash", u"microphone-sensitivity-muted", drawGeneric},
    Row{u"video", u"camera-web", drawGeneric},
    Row{u"video.slash", u"camera-off", drawGeneric},
    Row{u"cursorarrow.slash", u"cursor-arrow", drawGeneric},
    Row{u"menubar.rectangle", u"preferences-system-windows-actions", drawGeneric},
    Row{u"circle.lefthalf.filled", u"color-management", drawGeneric},
    Row{u"folder.fill", u"folder", drawGeneric},
    Row{u"arrow.down.circle", u"download", drawGeneric},
    Row{u"clock", u"chronometer", drawGeneric},
    Row{u"doc.text.magnifyingglass", u"document-preview", drawGeneric},
    Row{u"calendar.badge.clock", u"view-calendar", drawGeneric},
    Row{u"square.and.arrow.up", u"document-export", drawGeneric},
    Row{u"checkmark.circle.fill", u"dialog-ok-apply", drawGeneric},
    Row{u"checkmark.circle", u"dialog-ok", drawGeneric},
    Row{u"xmark.circle", u"dialog-cancel", drawGeneric},
    Row{u"magnifyingglass", u"edit-find", drawGeneric},
    // The upload history window.
    Row{u"safari", u"internet-web-browser", drawGeneric},
    Row{u"icloud.slash", u"network-offline", drawGeneric},
    Row{u"line.3.horizontal.decrease", u"view-filter", drawGeneric},
    Row{u"square.grid.2x2", u"view-grid", drawGeneric},
    // The editor's top toolbar, crop bar and bottom bar.
    Row{u"rotate.left", u"object-rotate-left", drawGeneric},
    Row{u"rotate.right", u"object-rotate-right", drawGeneric},
    Row{u"hourglass", u"chronometer", drawGeneric},
    Row{u"photo.badge.plus", u"insert-image", drawGeneric},
    Row{u"hand.draw", u"hand", drawGeneric},
    Row{u"hand.draw.fill", u"hand", drawGeneric},
    Row{u"plus.rectangle.on.rectangle", u"window-new", drawGeneric},
    Row{u"cube.transparent", u"draw-cuboid", drawGeneric},
    Row{u"eye", u"view-visible", drawGeneric},
    Row{u"magnet", u"kt-magnet", drawGeneric},
    Row{u"square.dashed", u"select-rectangular", drawGeneric},
    Row{u"grid", u"grid-rectangular", drawGeneric},
    Row{u"grid.circle", u"view-grid", drawGeneric},
    Row{u"rectangle.portrait", u"draw-rectangle", stroked<drawRectanglePortrait>},
    // The editor's quick-properties strip and its colour popovers.
    Row{u"plus", u"list-add", drawGeneric},
    Row{u"square.stack.3d.up", u"view-list-icons", drawGeneric},
    Row{u"roundedbottom.horizontal", u"draw-rectangle-rounded", drawGeneric},
    Row{u"textformat.characters", u"format-text-color", drawGeneric},
    Row{u"text.bubble.fill", u"insert-text", drawGeneric},
    Row{u"text.aligncenter", u"align-horizontal-center", drawGeneric},
    Row{u"square.grid.3x3", u"view-grid", drawGeneric},
    Row{u"hexagon", u"draw-polygon", drawGeneric},
    Row{u"circle.grid.3x3.fill", u"view-grid", drawGeneric},
    Row{u"bandage", u"format-border-style", drawGeneric},
    Row{u"paintbrush", u"draw-brush", drawGeneric},
    Row{u"arrowshape.turn.up.right", u"edit-redo", drawGeneric},
    Row{u"arrowshape.turn.up.left", u"edit-undo", drawGeneric},
    Row{u"arrowshape.turn.up.right.fill", u"draw-arrow-forward", drawGeneric},
    Row{u"minus", u"list-remove", drawGeneric},
    Row{u"arrowtriangle.right.fill", u"media-playback-start", drawGeneric},
    Row{u"circle.fill", u"draw-circle", drawGeneric},
    Row{u"arrow.uturn.right", u"edit-redo", drawGeneric},
    Row{u"arrow.uturn.left", u"edit-undo", drawGeneric},
    Row{u"arrow.up.left.and.arrow.down.right", u"zoom-fit-best", drawGeneric},
    // The quick-access pane.
    Row{u"arrow.left", u"go-previous", drawGeneric},
    Row{u"rectangle.leadinghalf.inset.filled", u"view-split-left-right", drawGeneric},
    Row{u"timer", u"chronometer", drawGeneric},
    Row{u"cursorarrow.motionlines", u"input-mouse", drawGeneric},
    Row{u"hand.point.right", u"transform-browse", drawGeneric},
    Row{u"arrow.left.arrow.right", u"transform-move-horizontal", drawGeneric},
    // The video editor's transport row and timeline.
    Row{u"backward.fill", u"media-seek-backward", stroked<drawBackwardFill>},
    Row{u"forward.fill", u"media-seek-forward", stroked<drawForwardFill>},
    Row{u"chevron.compact.left", u"go-previous", stroked<drawChevronCompactLeft>},
    Row{u"chevron.compact.right", u"go-next", stroked<drawChevronCompactRight>},
    // The video editor's export, GIF and background panels.
    Row{u"sparkles.tv", u"video-display", drawGeneric},
    Row{u"aspectratio", u"transform-scale", drawGeneric},
    Row{u"lock", u"object-locked", drawGeneric},
    Row{u"square.stack.3d.down.right", u"view-list-icons", drawGeneric},
    Row{u"desktopcomputer", u"computer", drawGeneric},
    Row{u"waveform", u"audio-x-generic", drawGeneric},
    // The video editor's toolbar and zoom inspector.
    Row{u"sidebar.right", u"view-right-new", drawGeneric},
    Row{u"hand.tap", u"transform-browse", drawGeneric},
    // The settings sidebar and the rows of the Capture, Annotate, History, Cloud, Shortcuts,
    // Permissions and Advanced panes.
    Row{u"camera", u"camera-photo", drawGeneric},
    Row{u"icloud", u"folder-cloud", drawGeneric},
    Row{u"square.stack", u"view-list-icons", drawGeneric},
    Row{u"paintpalette", u"color-management", drawGeneric},
    Row{u"rectangle.stack", u"window-duplicate", drawGeneric},
    Row{u"rectangle.stack.badge.person.crop", u"preferences-system-windows", drawGeneric},
    Row{u"line.3.horizontal.decrease.circle", u"view-filter", drawGeneric},
    Row{u"externaldrive", u"drive-harddisk", drawGeneric},
    Row{u"externaldrive.fill", u"drive-harddisk", drawGeneric},
    Row{u"clock.fill", u"clock", drawGeneric},
    Row{u"key.fill", u"dialog-password", drawGeneric},
    Row{u"person.badge.key", u"user-identity", drawGeneric},
    Row{u"lock.rotation", u"view-refresh", drawGeneric},
    Row{u"cloud.fill", u"folder-cloud", drawGeneric},
    Row{u"checkmark.seal", u"view-certificate", drawGeneric},
    Row{u"checkmark.seal.fill", u"view-certificate", drawGeneric},
    Row{u"arrow.up.circle", u"cloud-upload", drawGeneric},
    Row{u"arrow.up.doc", u"document-send", drawGeneric},
    Row{u"dollarsign.circle", u"taxes-finances", drawGeneric},
    Row{u"keyboard.badge.ellipsis", u"input-keyboard-virtual", drawGeneric},
    Row{u"rectangle.inset.filled.and.person.filled", u"video-display", drawGeneric},
    Row{u"gearshape.2", u"configure", drawGeneric},
    Row{u"number", u"format-list-ordered", drawGeneric},
    Row{u"archivebox", u"archive-insert", drawGeneric},
    Row{u"eyedropper", u"color-picker", drawGeneric},
    Row{u"lightbulb", u"help-hint", drawGeneric},
    Row{u"key", u"dialog-password", drawGeneric},
    // No theme has these: the names are freedesktop-style but drawn here.
    Row{u"shadow", u"window-shadow", stroked<drawShadow>},
    Row{u"snowflake", u"weather-snow-symbolic", stroked<drawSnowflake>},
    Row{u"cloud", u"cloud-symbolic", stroked<drawCloud>},
    // The scrolling capture's bars, the editor's colour popover and text styles.
    Row{u"arrow.down", u"arrow-down", drawGeneric},
    Row{u"arrow.down.circle.fill", u"download", drawGeneric},
    Row{u"pencil.line", u"document-edit", drawGeneric},
    Row{u"questionmark.circle", u"help-contextual", drawGeneric},
    Row{u"tag.fill", u"tag", drawGeneric},
    // No theme has diagonal arrows: the names are freedesktop-style but drawn here.
    Row{u"arrow.up.left", u"arrow-up-left", stroked<drawDiagonalArrow<-1, -1>>},
    Row{u"arrow.down.left", u"arrow-down-left", stroked<drawDiagonalArrow<-1, 1>>},
    Row{u"arrow.down.right", u"arrow-down-right", stroked<drawDiagonalArrow<1, 1>>},
};

// Compares the names exactly, case included, from the top of the table down, so a second row for
// the same symbol would not be reached. The pointer leads into the constant table and stays valid
// for the whole run.
const Row* row(QStringView symbol) {
    for (const Row& r : kTable) {
        if (r.symbol == symbol)
            return &r;
    }
    return nullptr;
}

// A rendered icon becomes its shape in `tint`. A one-colour icon keeps its alpha; in an icon of
// several colours (a coloured emblem with a white mark) the near-white parts are left open.
QImage toTemplate(const QImage& rendered, const QColor& tint) {
    // In this format the colour channels are not multiplied by alpha, so the comparisons below see
    // the true colour of a translucent pixel. It also guarantees 32 bits a pixel, which the casts
    // to QRgb rely on.
    QImage src = rendered.convertToFormat(QImage::Format_ARGB32);
    bool oneColour = true;
    bool haveReference = false;
    QRgb reference = 0;
    // First pass: decides whether the icon has one colour. The inner break leaves the line and the
    // loop condition then ends the scan, since one differing pixel settles the answer.
    for (int y = 0; y < src.height() && oneColour; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const QRgb px = line[x];
            // Pixels less than about half opaque, such as smoothed edges, have no say in the
            // colour count. If no pixel reaches 128, the icon counts as one-coloured and simply
            // keeps its alpha.
            if (qAlpha(px) < 128)
                continue;
            // The first opaque enough pixel sets the reference, and a later one differs if a
            // single channel is more than 64 away. Against a reference of (35, 38, 41), a grey of
            // (90, 90, 90) is 55 off at most and still counts as the same colour; white is 220 off
            // and makes the icon multicoloured.
            if (!haveReference) {
                reference = px;
                haveReference = true;
            } else if (std::abs(qRed(px) - qRed(reference)) > 64 ||
                       std::abs(qGreen(px) - qGreen(reference)) > 64 ||
                       std::abs(qBlue(px) - qBlue(reference)) > 64) {
                oneColour = false;
                break;
            }
        }
    }
    // The new image starts with undefined content, which is fine because the second pass writes
    // each pixel.
    QImage out(src.size(), QImage::Format_ARGB32);
    out.setDevicePixelRatio(rendered.devicePixelRatio());
    const double tintAlpha = tint.alphaF();
    for (int y = 0; y < src.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            double a = qAlpha(in[x]) / 255.0;
            if (!oneColour) {
                // The lowest channel measures whiteness, so a colour has to be high in all three
                // to count as near white. Pure yellow (255, 255, 0) gives 0 and stays solid.
                const double whiteness = std::min({qRed(in[x]), qGreen(in[x]), qBlue(in[x])}) / 255.0;
                // A ramp rather than a cut, so edges between a mark and its background stay
                // smooth: up to 0.6 the alpha is kept, from 0.9 on it is gone. At 0.75 the ramp is
                // at 0.5, and half the alpha remains.
                a *= 1.0 - std::clamp((whiteness - 0.6) / 0.3, 0.0, 1.0);
            }
            // The source colour is dropped and just its coverage survives, multiplied by the
            // opacity of the tint. A pixel with coverage 0.5 under a tint of opacity 0.5 gets 0.25
            // * 255, rounded to 64.
            o[x] = qRgba(tint.red(), tint.green(), tint.blue(), qRound(a * tintAlpha * 255.0));
        }
    }
    // The pixels above were written unmultiplied, so the format can change only after the loop.
    // The result then has the same format as an image from `drawnImage`.
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The folders icon themes are found in: Qt's own, the user's, the XDG data folders' and the system's.
QStringList iconFolders() {
    // The order carries meaning: `breezeFiles` stops at the first folder that has a name, so paths
    // Qt already knows take precedence over the ones appended here.
    QStringList paths = QIcon::themeSearchPaths();
    QStringList wanted{QDir::homePath() + QStringLiteral("/.icons")};
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        wanted << QDir(dir).filePath(QStringLiteral("icons"));
    wanted << QStringLiteral("/usr/share/icons");
    // Skipping known paths keeps the list from growing when this runs again after
    // `ensureIconThemes` has stored its result as Qt's search paths. Folders that don't exist may
    // stay in the list; `breezeFolders` passes over them when no index opens.
    for (const QString& dir : wanted) {
        if (!paths.contains(dir))
            paths << dir;
    }
    return paths;
}

// One file of the theme an icon name has, with the sizes its folder serves.
struct ThemeFile {
    int size = 0;
    // The range is inclusive at both ends. For a folder that isn't scalable, both bounds equal
    // `size`.
    int minSize = 0;
    int maxSize = 0;
    QString path;
};

// The folders of a theme's index ("actions/22" with its size and type), without the scaled ones:
// symbols are drawn at their pixel size.
QList<std::pair<QString, ThemeFile>> themeFolders(QFile& index) {
    // Expects a file already open for reading. The whole index is read into `keys` first, because
    // the list of folders stands in one section and the sizes of each folder in a section of its
    // own.
    QList<std::pair<QString, ThemeFile>> folders;
    QStringList listed;
    QString section;
    QHash<QString, QHash<QString, QString>> keys;
    while (!index.atEnd()) {
        const QString line = QString::fromUtf8(index.readLine()).trimmed();
        // A header such as "[actions/22]" becomes the section name "actions/22". Other lines are
        // split at their first equals sign, so a value may contain more of them; comments, blank
        // lines and lines without a key are passed over. A key repeated within a section takes its
        // last value.
        if (line.startsWith(u'[') && line.endsWith(u']'))
            section = line.mid(1, line.size() - 2);
        else if (const qsizetype eq = line.indexOf(u'='); eq > 0 && !line.startsWith(u'#'))
            keys[section].insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    // The folders keep the order of this list. Blank entries, such as the one after a trailing
    // comma, are dropped.
    for (const QString& dir :
         keys.value(QStringLiteral("Icon Theme")).value(QStringLiteral("Directories")).split(u','))
        if (!dir.trimmed().isEmpty())
            listed << dir.trimmed();
    for (const QString& dir : listed) {
        // A listed folder without a section of its own gives an empty hash here. Its size then
        // reads as 0 and the check below drops it.
        const QHash<QString, QString> k = keys.value(dir);
        // A missing scale counts as 1, so plain folders need not state it.
        if (k.value(QStringLiteral("Scale"), QStringLiteral("1")) != QLatin1String("1"))
            continue;
        ThemeFile f;
        f.size = k.value(QStringLiteral("Size")).toInt();
        // A size that is missing or not a number also turns into 0, so entries that pass have a
        // positive size.
        if (f.size <= 0)
            continue;
        // The default is a folder that serves exactly one size, and this holds for each type but
        // "Scalable". A scalable folder with Size=16, MinSize=8 and MaxSize=512 serves 8 to 512
        // pixels; a bound left out falls back to Size.
        f.minSize = f.maxSize = f.size;
        if (k.value(QStringLiteral("Type")) == QLatin1String("Scalable")) {
            f.minSize = k.value(QStringLiteral("MinSize"), QString::number(f.size)).toInt();
            f.maxSize = k.value(QStringLiteral("MaxSize"), QString::number(f.size)).toInt();
        }
        folders.append({dir, f});
    }
    return folders;
}

// Breeze's folders, from each icon folder that holds the theme. Breeze is the theme the
// application installs, so every desktop shows the same pictures whatever icon theme it names
// (GNOME's Adwaita lacks most of them). Only the indexes are read here: the theme holds thousands
// of files, and a process asks for a few dozen of them.
struct BreezeFolder {
    // The folder names in `folders` are relative to this directory, so a file's path is put
    // together from both.
    QDir theme;
    QList<std::pair<QString, ThemeFile>> folders;
};
const QList<BreezeFolder>& breezeFolders() {
    // Built on the first call, with concurrent callers waiting for it, and then left unchanged. A
    // Breeze theme installed while the process runs is therefore not noticed until the next start.
    // With no theme found the list is empty and symbols fall back to their drawn glyphs.
    static const QList<BreezeFolder> found = [] {
        QList<BreezeFolder> out;
        for (const QString& base : iconFolders()) {
            const QDir theme(QDir(base).filePath(QStringLiteral("breeze")));
            QFile index(theme.filePath(QStringLiteral("index.theme")));
            // Opening the index doubles as the test for whether the theme is there. Two copies,
            // say one of the user's and one of the system's, both go in, in search order.
            if (index.open(QIODevice::ReadOnly))
                out.append({theme, themeFolders(index)});
        }
        return out;
    }();
    return found;
}

// The files Breeze has for one icon name, looked up once a name: the first icon folder that has
// the name wins, as in a theme lookup.
const QList<ThemeFile>& breezeFiles(const QString& name) {
    // Held through the disk lookup as well, so two threads asking for the same new name don't both
    // search, and nobody sees a half-built list.
    static QMutex mutex;
    // A map's entries stay where they are as it grows: callers keep references to them.
    static std::map<QString, QList<ThemeFile>> known;
    const QMutexLocker lock(&mutex);
    // An empty list is remembered like a full one, so a name Breeze lacks costs its file checks
    // just once.
    if (const auto it = known.find(name); it != known.end())
        return it->second;
    QList<ThemeFile> files;
    for (const BreezeFolder& breeze : breezeFolders()) {
        // The entry is taken by value on purpose: the path is set on the copy, and the shared
        // folder list stays as it was for the next name.
        for (auto [dir, folder] : breeze.folders) {
            // The vector file is tried first, and the break after a hit keeps a folder from adding
            // its bitmap as well. For "edit-cut" in "actions/22", the first path tried ends in
            // "breeze/actions/22/edit-cut.svg".
            for (const QLatin1String suffix : {QLatin1String(".svg"), QLatin1String(".png")}) {
                const QString path = breeze.theme.filePath(dir + u'/' + name + suffix);
                if (QFileInfo::exists(path)) {
                    folder.path = path;
                    files.append(folder);
                    break;
                }
            }
        }
        // Files from two copies of the theme are not mixed: once one copy has the name in some
        // size, the later copies are not searched.
        if (!files.isEmpty())
            break;
    }
    // The lock has been held since the failed search, so the name can't have been added meanwhile
    // and this always inserts. The reference outlives the lock, which works because entries are
    // neither changed nor erased afterwards.
    return known.emplace(name, std::move(files)).first->second;
}

// The file that serves `pixels` best: one whose folder serves that size, else the nearest size,
// the larger of two as near (scaled down rather than up).
const ThemeFile* bestFile(const QList<ThemeFile>& files, int pixels) {
    // Stays null just for an empty list; callers that dereference the result at once depend on
    // `filesOf` not handing out empty lists. The result points into `files`, so that list has to
    // outlive it.
    const ThemeFile* best = nullptr;
    int bestDistance = 0;
    for (const ThemeFile& f : files) {
        // Zero inside the folder's range, otherwise the gap to the nearer bound. With folders of
        // 16, 22 and 32 pixels, a request for 24 has gaps of 8, 2 and 8 and takes 22; a request
        // for 19 is 3 away from both 16 and 22 and takes 22 as the larger.
        const int distance = pixels < f.minSize   ? f.minSize - pixels
                             : pixels > f.maxSize ? pixels - f.maxSize
                                                  : 0;
        // The tie rule also applies at distance 0: if two folders both serve the size, the one
        // with the larger nominal size wins. With equal sizes too, the earlier folder stays.
        if (!best || distance < bestDistance || (distance == bestDistance && f.size > best->size)) {
            best = &f;
            bestDistance = distance;
        }
    }
    return best;
}

// The icon file drawn to fit a `pixels` square, its aspect kept.
QImage renderFile(const QString& path, int pixels) {
    QImageReader reader(path);
    // Asks for the size before decoding. Where the reader can't tell it, the picture is treated as
    // square.
    QSize natural = reader.size();
    if (natural.isEmpty())
        natural = QSize(pixels, pixels);
    // For a 32 x 16 picture and 48 pixels this gives 48 x 24.
    const QSize fitted = natural.scaled(pixels, pixels, Qt::KeepAspectRatio);
    // Has to come before the read: a vector icon is then rasterised at its final size and stays
    // sharp, instead of being enlarged as a bitmap.
    if (reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(fitted);
    QImage image = reader.read();
    // Covers readers that can't scale while decoding. A failed read skips this and is returned as
    // a null image, which both callers test for.
    if (!image.isNull() && image.size() != fitted)
        image = image.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// Null means either that the symbol isn't in the table or that Breeze has no file for its icon
// name; callers treat the two alike. A returned list is never empty, and the pointer stays valid
// because `breezeFiles` keeps its entries.
const QList<ThemeFile>* filesOf(QStringView symbol) {
    const Row* r = row(symbol);
    if (!r)
        return nullptr;
    // Makes the first known symbol also set up Qt's icon themes, so callers of this code need no
    // separate start step. Later calls cost next to nothing.
    ensureIconThemes();
    const QList<ThemeFile>& files = breezeFiles(r->iconName.toString());
    return files.isEmpty() ? nullptr : &files;
}

} // namespace

// These settings serve icons looked up by name through QIcon; the pictures made here come straight
// from the Breeze files. The work is done once per process, so a theme name the application sets
// later is not overwritten.
void ensureIconThemes() {
    static std::once_flag once;
    std::call_once(once, [] {
        QIcon::setThemeSearchPaths(iconFolders());
        // Without a platform theme Qt names no theme at all and then finds nothing, fallback included.
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(QStringLiteral("hicolor"));
        // A fallback theme that has been chosen deliberately is kept. An empty one, or hicolor,
        // which themes already end at by convention, gives way to breeze.
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(QStringLiteral("breeze"));
    });
}

// Gives the name from the table without checking that a theme has such an icon. An unknown symbol
// yields a null string.
QString iconName(QStringView symbol) {
    const Row* r = row(symbol);
    return r ? r->iconName.toString() : QString();
}

// True says that the table has a row, not that a file exists: a known symbol may still end up as a
// drawn glyph.
bool isKnown(QStringView symbol) {
    return row(symbol) != nullptr;
}

// Returns the symbols in table order, so neighbours in the result belong to the same part of the
// interface.
QStringList names() {
    QStringList out;
    for (const Row& r : kTable)
        out << r.symbol.toString();
    return out;
}

// Keeps the icon's own colours, unlike `image`, and has no drawn fallback: without files the icon
// is null. Because it makes pixmaps, it needs a running GUI application.
QIcon themedIcon(QStringView symbol) {
    const QList<ThemeFile>* files = filesOf(symbol);
    if (!files)
        return {};
    // Each size from the file that serves it; the icon scales between them.
    QIcon icon;
    // Each side picks its own file, so small sizes can use artwork made for them. A size whose
    // file can't be decoded is left out, and the icon is null if that happens to all six.
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        const QImage rendered = renderFile(bestFile(*files, side)->path, side);
        if (!rendered.isNull())
            icon.addPixmap(QPixmap::fromImage(rendered));
    }
    return icon;
}

// Answers from the existence of files, without decoding one. `image` can still return the drawn
// glyph for a symbol reported as `theme`, when the file fails to decode or shows nothing.
Source source(QStringView symbol) {
    return filesOf(symbol) ? Source::theme : Source::drawn;
}

QImage image(QStringView symbol, double side, const QColor& tint, qreal devicePixelRatio) {
    // `side` is in logical units and the rendering in device pixels: 16 at a ratio of 1.25 gives
    // 20. The lower bound of 1 keeps a tiny or zero side from producing an empty image.
    const int pixels = std::max(1, qRound(side * devicePixelRatio));
    if (const QList<ThemeFile>* files = filesOf(symbol)) {
        QImage rendered = renderFile(bestFile(*files, pixels)->path, pixels);
        if (!rendered.isNull()) {
            QImage out = toTemplate(rendered, tint);
            // A file can decode and still show nothing, and a fully transparent tint has the same
            // effect. Either way the drawn glyph is used. The scan stops at the first line with a
            // visible pixel, so ordinary icons pass quickly.
            bool blank = true;
            for (int y = 0; y < out.height() && blank; ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(out.constScanLine(y));
                blank = std::none_of(line, line + out.width(), [](QRgb px) { return qAlpha(px) > 0; });
            }
            if (!blank) {
                // Set last, since the file was rendered in plain pixels; from here on the image
                // measures `side` logical units rather than its pixel count.
                out.setDevicePixelRatio(devicePixelRatio);
                return out;
            }
        }
    }
    // Reached for an unknown symbol, a name without files, a file that fails to decode and a blank
    // result, so callers get a picture in each of these cases.
    return drawnImage(symbol, side, tint, devicePixelRatio);
}

QImage drawnImage(QStringView symbol, double side, const QColor& tint, qreal devicePixelRatio) {
    const int pixels = std::max(1, qRound(side * devicePixelRatio));
    QImage out(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new image holds undefined memory; without this the area around the glyph would show it.
    out.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is changed and returned. The ratio is
        // still 1 here, so the glyph's rectangle is in real pixels: at 32 pixels a line glyph is
        // scaled by 32 / 24 and its 1.8 unit stroke becomes 2.4 pixels wide. With a ratio of 2
        // already set, the same rectangle would cover 64 pixels and be cut off.
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        // An unknown symbol gets the generic glyph instead of an empty image, so a missing table
        // row shows up on screen.
        const Row* r = row(symbol);
        (r ? r->glyph : drawGeneric)(p, QRectF(0, 0, pixels, pixels), tint);
    }
    out.setDevicePixelRatio(devicePixelRatio);
    return out;
}

double sideForFontSize(double fontSize) {
    // A 14 point size gives 16, and 13 gives 14.86, rounded to 15. Whole numbers keep the icon's
    // edges on the pixel grid at a ratio of 1.
    return std::round(fontSize * 8.0 / 7.0);
}

void paint(QPainter& painter, const QRectF& rect, QStringView symbol, const QColor& tint) {
    // The symbol takes the largest square that fits, centred. In a 40 x 20 rectangle at the origin
    // that is a 20 unit square starting at x = 10, y = 0.
    const double side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    // The image is made for the pixel density of the target device, so a side of 20 on a screen
    // with ratio 2 is rendered at 40 pixels. Scaling set on the painter itself is not taken into
    // account.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage img = image(symbol, side, tint, dpr);
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.drawImage(target, img);
}

} // namespace SymbolImage

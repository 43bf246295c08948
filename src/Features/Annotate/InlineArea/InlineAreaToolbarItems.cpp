/*
 * Maps annotation tools and toolbar actions to the icon and localized hover text of their buttons,
 * and computes the toolbar's width from its button and divider counts. The lookups are plain
 * switches without state. The tool versions hand cases they don't list to the global icon() and to
 * displayName(), while the action versions cover the whole enum themselves.
 */
#include "InlineAreaToolbarItems.h"

#include "Shared/Localization/Texts/AnnotateQuor.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <algorithm>

namespace InlineAreaToolbarItems {

// Searches the two tool arrays of the header, so extending one of them changes the answer.
// filledRectangle is in neither and gives false, although icon() and tooltip() treat it like
// rectangle.
bool isDeckTool(AnnotationToolType tool) {
    return std::ranges::find(drawingTools, tool) != drawingTools.end() ||
           std::ranges::find(effectTools, tool) != effectTools.end();
}

InlineAreaToolbarIcon icon(AnnotationToolType tool) {
    using T = AnnotationToolType;
    switch (tool) {
    case T::rectangle:
    case T::filledRectangle:
        return InlineAreaToolbarIcon::symbol(QStringLiteral("rectangle"));
    case T::oval:
        return InlineAreaToolbarIcon::symbol(QStringLiteral("circle"));
    case T::line:
        return InlineAreaToolbarIcon::symbol(QStringLiteral("line.diagonal"));
    case T::arrow:
        return InlineAreaToolbarIcon::symbol(QStringLiteral("arrow.right"));
    case T::pencil:
        return InlineAreaToolbarIcon::symbol(QStringLiteral("pencil.and.scribble"));
    case T::text:
        return InlineAreaToolbarIcon::glyph(QStringLiteral("T"));
    case T::tag:
        return InlineAreaToolbarIcon::symbol(QStringLiteral("tag"));
    case T::blur:
        return InlineAreaToolbarIcon::symbol(QStringLiteral("checkerboard.rectangle"));
    case T::highlighter:
        return InlineAreaToolbarIcon::symbol(QStringLiteral("highlighter"));
    case T::watermark:
        return InlineAreaToolbarIcon::symbol(QStringLiteral("water.waves"));
    default:
        // The leading :: selects the global icon(); the bare name would bring in this namespace's
        // own overloads, this function among them.
        return InlineAreaToolbarIcon::symbol(::icon(tool));
    }
}

QString tooltip(AnnotationToolType tool) {
    using T = AnnotationToolType;
    namespace Q = L10n::AnnotateQuor;
    switch (tool) {
    case T::rectangle:
    case T::filledRectangle:
        return Q::rectangle();
    case T::oval:
        return Q::oval();
    case T::line:
        return Q::line();
    case T::arrow:
        return Q::arrow();
    case T::pencil:
        return Q::brush();
    case T::text:
        return Q::text();
    case T::tag:
        return Q::tag();
    case T::blur:
        return Q::mosaic();
    case T::highlighter:
        return Q::highlight();
    case T::watermark:
        return Q::watermark();
    default:
        return displayName(tool);
    }
}

InlineAreaToolbarIcon icon(InlineAreaToolbarAction action) {
    using A = InlineAreaToolbarAction;
    // There is no default, so compilers that check enum switches can warn when a new action lacks
    // a case. The return after the switch serves only a value outside the enum and gives a symbol
    // icon with an empty name.
    switch (action) {
    case A::pin:
        return InlineAreaToolbarIcon::symbol(QStringLiteral("pin"));
    case A::translate:
        return InlineAreaToolbarIcon::symbol(QStringLiteral("translate"));
    case A::imageToText:
        return InlineAreaToolbarIcon::symbol(QStringLiteral("text.viewfinder"));
    case A::readQRCode:
        return InlineAreaToolbarIcon::symbol(QStringLiteral("qrcode.viewfinder"));
    case A::scrollshot:
        return InlineAreaToolbarIcon::symbol(QStringLiteral("rectangle.expand.vertical"));
    case A::undo:
        return InlineAreaToolbarIcon::symbol(QStringLiteral("arrow.uturn.backward"));
    case A::download:
        return InlineAreaToolbarIcon::symbol(QStringLiteral("arrow.down.to.line"));
    case A::quit:
        return InlineAreaToolbarIcon::symbol(QStringLiteral("xmark"));
    case A::save:
        return InlineAreaToolbarIcon::symbol(QStringLiteral("checkmark"));
    }
    return {};
}

QString tooltip(InlineAreaToolbarAction action) {
    using A = InlineAreaToolbarAction;
    namespace Q = L10n::AnnotateQuor;
    switch (action) {
    case A::pin:
        return Q::pinToScreen();
    case A::translate:
        return Q::translate();
    case A::imageToText:
        return Q::imageToText();
    case A::readQRCode:
        return Q::readQRCode();
    case A::scrollshot:
        return Q::scrollshot();
    case A::undo:
        return Q::undo();
    case A::download:
        return Q::download();
    case A::quit:
        return Q::quit();
    case A::save:
        return Q::saveToClipboard();
    }
    return {};
}

// The row holds one grip, n buttons and k dividers, so its n + k + 1 items have n + k gaps. With
// 32-point buttons, 19 buttons and 3 dividers take 20 + 608 + 27 + 88 = 743, plus the padding at
// both ends.
double toolbarWidth(int n, int k) {
    constexpr double buttonSize = QuorScreenshotTheme::buttonSize;
    // Half of the height a button leaves free, so the margin at the ends equals the one above and
    // below a centred button.
    constexpr double padding = (QuorScreenshotTheme::toolbarHeight - buttonSize) / 2;
    // A divider counts as 1 + 2 × 4 = 9 wide, the width InlineAreaToolbarDivider fixes for itself;
    // change the two together.
    constexpr double spacing = 4, draggerWidth = 20, dividerWidth = 1, dividerPadding = 4;
    return 2 * padding + draggerWidth + n * buttonSize + k * (dividerWidth + 2 * dividerPadding) +
           (n + k) * spacing;
}

} // namespace InlineAreaToolbarItems

/*
 * Defines what a toolbar icon is, which actions exist, and how tools and actions are grouped. The
 * constant arrays feed both the button total and isDeckTool(), so a new button needs an entry in a
 * group as well as its icon and tooltip cases.
 */
#pragma once

#include "Services/Annotation/AnnotationToolType.h"

#include <QString>
#include <array>

// What a toolbar button shows: a symbol image, or a literal text in its place.
struct InlineAreaToolbarIcon {
    enum class Kind { symbol, glyph };
    Kind kind = Kind::symbol;
    // The name of a symbol image or the literal text to draw, depending on kind.
    QString name;

    static InlineAreaToolbarIcon symbol(QString n) { return {Kind::symbol, std::move(n)}; }
    static InlineAreaToolbarIcon glyph(QString t) { return {Kind::glyph, std::move(t)}; }
    // Compares kind as well as name, so symbol("T") and glyph("T") are different icons.
    bool operator==(const InlineAreaToolbarIcon&) const = default;
};

enum class InlineAreaToolbarAction {
    pin,
    translate,
    imageToText,
    readQRCode,
    scrollshot,
    undo,
    download,
    quit,
    save
};

namespace InlineAreaToolbarItems {

inline constexpr std::array drawingTools{AnnotationToolType::rectangle, AnnotationToolType::oval,
                                         AnnotationToolType::line,      AnnotationToolType::arrow,
                                         AnnotationToolType::pencil,    AnnotationToolType::text,
                                         AnnotationToolType::tag};
inline constexpr std::array effectTools{AnnotationToolType::blur, AnnotationToolType::highlighter,
                                        AnnotationToolType::watermark};
// This group and commands together hold each InlineAreaToolbarAction exactly once; a new action
// has to be added to one of them to be counted.
inline constexpr std::array captureActions{
    InlineAreaToolbarAction::pin, InlineAreaToolbarAction::translate, InlineAreaToolbarAction::imageToText,
    InlineAreaToolbarAction::readQRCode, InlineAreaToolbarAction::scrollshot};
inline constexpr std::array commands{InlineAreaToolbarAction::undo, InlineAreaToolbarAction::download,
                                     InlineAreaToolbarAction::quit, InlineAreaToolbarAction::save};
// 7 + 3 + 5 + 4 = 19, without the grip and dividers. It is summed from the array sizes, so it
// follows any change to the groups.
inline constexpr int buttonCount =
    int(drawingTools.size() + effectTools.size() + captureActions.size() + commands.size());

bool isDeckTool(AnnotationToolType tool);
InlineAreaToolbarIcon icon(AnnotationToolType tool);
QString tooltip(AnnotationToolType tool);
InlineAreaToolbarIcon icon(InlineAreaToolbarAction action);
QString tooltip(InlineAreaToolbarAction action);

// 2 × padding + grip + n buttons + k dividers with their padding + n + k gaps.
double toolbarWidth(int buttonCount, int dividerCount);

} // namespace InlineAreaToolbarItems

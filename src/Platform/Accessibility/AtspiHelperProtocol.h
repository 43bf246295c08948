#pragma once

// What the application and its accessibility helper (zurivedizoduvu-accessibility) say to each
// other, one line at a time, over the helper's standard input and output.
//
// The helper starts with `ready` (the accessibility bus is reachable) or `unavailable` (then ends).
// A request:   `hit <x> <y> <pid>`   root pixels; pid -1 searches every application.
// Its answer:  `error <code>`        an AccessibilityError value, or
//              `found <n>`           followed by n lines, the element at the point first and then
//                                    each parent up to the desktop:
//              `<role>\t<x> <y> <w> <h>\t<window width> <window height>`
//                                    "-" for a role, a frame or a window size that is not known;
//                                    the window size is that of the top-level window holding the
//                                    element (none above the window).
namespace AtspiHelperProtocol {
inline constexpr char ready[] = "ready";
inline constexpr char unavailable[] = "unavailable";
inline constexpr char hit[] = "hit";
inline constexpr char error[] = "error";
inline constexpr char found[] = "found";
inline constexpr char unknown[] = "-";
// The most levels an answer holds.
inline constexpr int maximumLevels = 64;
} // namespace AtspiHelperProtocol

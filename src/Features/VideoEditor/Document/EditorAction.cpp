/*
 * Builds the opposite of an edit, so that reverting the result brings the edit back. Edits with
 * two values swap them, adding and removing turn into each other, and groups are reversed member
 * by member, nested groups included.
 */
#include "Features/VideoEditor/Document/EditorAction.h"

#include "Shared/Extensions/Overloaded.h"

#include <algorithm>

EditorAction EditorAction::reversed() const {
    using A = EditorAction;
    return std::visit(Overloaded{
                          [](const TrimStart& a) -> A {
                              return TrimStart{a.new_, a.old};
                          },
                          [](const TrimEnd& a) -> A {
                              return TrimEnd{a.new_, a.old};
                          },
                          [](const AddZoom& a) -> A { return RemoveZoom{a.segment}; },
                          [](const RemoveZoom& a) -> A { return AddZoom{a.segment}; },
                          [](const UpdateZoom& a) -> A {
                              return UpdateZoom{a.new_, a.old};
                          },
                          [](const AddSpeed& a) -> A { return RemoveSpeed{a.segment}; },
                          [](const RemoveSpeed& a) -> A { return AddSpeed{a.segment}; },
                          [](const UpdateSpeed& a) -> A {
                              return UpdateSpeed{a.new_, a.old};
                          },
                          [](const ToggleMute& a) -> A {
                              // Only the old value is read: an edit that began unmuted (old false)
                              // becomes old true, new false, and reverting that sets mute to true
                              // again.
                              return ToggleMute{!a.old, a.old};
                          },
                          [](const UpdateBackground& a) -> A {
                              // The values are matched by position in the struct's field order,
                              // old before new in each pair, so reordering the fields would
                              // silently mix them up.
                              return UpdateBackground{a.newStyle,  a.oldStyle,  a.newPadding, a.oldPadding,
                                                      a.newShadow, a.oldShadow, a.newCorner,  a.oldCorner};
                          },
                          [](const Group& g) -> A {
                              Group back;
                              back.actions.reserve(g.actions.size());
                              // Reverting a group runs from its last member to its first. For
                              // edits A, B the opposite is B', A', which is reverted as A' then
                              // B', so redo follows the order in which the edits were made.
                              for (auto it = g.actions.rbegin(); it != g.actions.rend(); ++it)
                                  back.actions.push_back(it->reversed());
                              return back;
                          },
                      },
                      value);
}

#include "PointerControl.h"

#include "Platform/Foundation/InstalledFacility.h"

namespace {

class NoPointerControl final : public PointerControl {
public:
    void hideCursor() override {}
    void showCursor() override {}
    void warpPointer(QPoint) override {}
    bool hidesCursorInBackground() const override { return false; }
};

} // namespace

PointerControl& PointerControl::shared() {
    return InstalledFacility<PointerControl>::getOr<NoPointerControl>();
}

void PointerControl::setSharedOverride(PointerControl* control) {
    InstalledFacility<PointerControl>::install(control);
}

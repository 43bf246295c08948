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
    if (auto* control = InstalledFacility<PointerControl>::get())
        return *control;
    static NoPointerControl none;
    return none;
}

void PointerControl::setSharedOverride(PointerControl* control) {
    InstalledFacility<PointerControl>::install(control);
}

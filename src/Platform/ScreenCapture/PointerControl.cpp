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

ZR_INSTALLED_FACILITY(PointerControl, NoPointerControl, shared, setSharedOverride)

#include "CaptureRowHolds.h"

namespace CaptureRowHolds {

AppTermination::Hold forSave() {
    return AppTermination::shared().hold(QStringLiteral("capture save"), quitWaitMs);
}

} // namespace CaptureRowHolds

#include "KWinCompositingState.h"

#include <atomic>

namespace KWinCompositingState {
namespace {

std::atomic<bool> state{true};

} // namespace

bool composites() {
    return state.load();
}

void set(bool composites) {
    state.store(composites);
}

} // namespace KWinCompositingState

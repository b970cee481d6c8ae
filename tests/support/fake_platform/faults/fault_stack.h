// How the double's platform calls ask the stacked fault layers (internal to
// the double; tests stack layers through fault_layer.h).
#pragma once

#include <memory>
#include <vector>

#include "tests/support/fake_platform/faults/fault_layer.h"

namespace fake::internal {

// The layers stacked, the first stacked first.
const std::vector<std::unique_ptr<fake::FaultLayer>>& faultLayers();
// At reset and restart: every layer goes.
void removeFaultLayers();

// Asks the layers, the last stacked first, with `arguments`; the first that
// says fail ends the asking.
template <class... Parameters, class... Arguments>
fake::Verdict ask(fake::Verdict (fake::FaultLayer::*hook)(Parameters...), const Arguments&... arguments) {
    const auto& layers = faultLayers();
    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
        const fake::Verdict verdict = ((**layer).*hook)(arguments...);
        if (verdict.fails) return verdict;
    }
    return fake::GO_ON;
}

}  // namespace fake::internal

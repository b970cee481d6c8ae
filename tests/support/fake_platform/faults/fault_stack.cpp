// The stack of fault layers of the running test.
#include "tests/support/fake_platform/faults/fault_stack.h"

#include <stdexcept>
#include <utility>

#include "tests/support/fake_platform/state.h"

namespace {

std::vector<std::unique_ptr<fake::FaultLayer>> stacked;

}  // namespace

namespace fake::internal {

const std::vector<std::unique_ptr<fake::FaultLayer>>& faultLayers() { return stacked; }

void removeFaultLayers() { stacked.clear(); }

}  // namespace fake::internal

namespace fake {

FaultLayer& stackFault(std::unique_ptr<FaultLayer> layer) {
    internal::live();  // no layer before the first reset
    if (layer == nullptr) throw std::invalid_argument("stackFault takes a layer");
    stacked.push_back(std::move(layer));
    return *stacked.back();
}

int faultLayerCount() { return static_cast<int>(stacked.size()); }

}  // namespace fake

#!/usr/bin/env bash
# The whole test suite on a fresh Debian machine: installs what it needs,
# builds everything, runs the unit tests (also under sanitizers), fuzzes the
# settings code, checks the shipped executable, runs the end-to-end tests
# under Wine (the shipped i686 build, then the x86_64 one), the Ansible role
# against localhost, and a signed release of the committed tree (made in a
# scratch clone, so uncommitted work does not stop the suite).
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== includes run one way"
scripts/check-layers.sh

scripts/build.sh

echo "== unit tests"
ctest --preset native -L unit -j "$(nproc)"

echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
scripts/sanitizers.sh

echo "== fuzzing"
scripts/fuzz.sh

echo "== shipped executable"
scripts/check-windows-build.sh build/windows-x86 build/windows-x64

echo "== the i686 probe: where Wine's 32-bit loader runs, the suite runs the shipped build"
scripts/test-wine-probe.sh build/windows-x86

echo "== end-to-end tests under Wine"
# Two processes, each on half of the tests: much of a run is Wine waiting.
TOLVA_E2E_SHARDS=${TOLVA_E2E_SHARDS:-2} scripts/run-e2e.sh build/native build/windows-x86 build/windows-x64

echo "== the Ansible role, against localhost with the applier under Wine"
scripts/test-ansible.sh build/native build/windows-x64

echo "== release: signed, verified, reproducible"
scripts/test-release.sh build/windows-x64

echo "== all tests passed"

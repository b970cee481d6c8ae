#!/bin/bash
# Includes run one way only: each folder of the core may include itself and
# the folders below it, never one above. Prints every include that runs back
# up and fails if there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(platform outcome package trail apply app)
failed=0
for i in "${!layers[@]}"; do
  layer=${layers[$i]}
  allowed="resources|${layers[*]:0:$((i + 1))}"
  allowed=${allowed// /|}
  while IFS= read -r hit; do
    echo "runs back up: $hit"
    failed=1
  done < <(grep -rnE '#include "' "$layer" | grep -vE "#include \"(${allowed})/|#include \"[^/\"]*\"" || true)
done
[ "$failed" = 0 ] && echo "includes run one way: ${layers[*]}"
exit "$failed"

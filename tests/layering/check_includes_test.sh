#!/bin/bash
# The layering check on a two-folder tree: a downward include passes, an upward one is named.
set -euo pipefail
check=$(dirname "$0")/check_includes.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir "$tree/low" "$tree/high"
echo 'set(QUORVEL_FOLDERS low high)' > "$tree/CMakeLists.txt"
printf 'quorvel_folder_library(low\n  SOURCES\n    a.cpp)\n' > "$tree/low/CMakeLists.txt"
printf 'quorvel_folder_library(high\n  DEPENDS low\n  LIBRARIES foo\n  SOURCES\n    b.cpp)\n' > "$tree/high/CMakeLists.txt"
printf '#include "low/a.h"\n#include <vector>\n' > "$tree/low/a.h"
printf '#include "high/b.h"\n#include "low/a.h"\n#include "SDL2/SDL.h"\n' > "$tree/high/b.cpp"

"$check" "$tree" || { echo "a tree with only downward includes was refused"; exit 1; }

echo '#include "high/b.h"' >> "$tree/low/a.h"
if output=$("$check" "$tree"); then
    echo "an upward include passed"; exit 1
fi
grep -q '^low/a.h:3:#include "high/b.h"' <<< "$output" || { echo "upward include not named: $output"; exit 1; }
echo ok

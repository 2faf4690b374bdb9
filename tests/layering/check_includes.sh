#!/bin/bash
# check_includes.sh ROOT: every #include "folder/..." in a program folder names the folder itself or
# one that its CMakeLists.txt lists under DEPENDS, so no folder reaches a folder above it, not even
# through a header that needs no linking. Prints each offending line; exit 1 when there is one.
set -euo pipefail
root=${1:?usage: check_includes.sh ROOT}
folders=$(sed -n 's/^set(QUORVEL_FOLDERS \(.*\))$/\1/p' "$root/CMakeLists.txt")
[[ -n $folders ]] || { echo "no QUORVEL_FOLDERS in $root/CMakeLists.txt"; exit 2; }

status=0
for folder in $folders; do
    # The words after DEPENDS up to the next keyword of quorvel_folder_library.
    allowed=$(tr '\n' ' ' < "$root/$folder/CMakeLists.txt" |
              sed -n 's/.*DEPENDS\(\( [a-z_]*\| \+\)*\).*/\1/p')
    allowed=" $folder $(echo $allowed | sed 's/\bLIBRARIES\b.*//; s/\bSOURCES\b.*//') "
    while IFS= read -r hit; do
        included=$(sed -E 's/^[^:]*:[0-9]+:#include "([a-z_]+)\/.*/\1/' <<< "$hit")
        # Only program folders count; system and third-party headers are not ours to order.
        [[ " $folders " == *" $included "* ]] || continue
        if [[ $allowed != *" $included "* ]]; then
            echo "$hit   ($folder may include only:$allowed)"
            status=1
        fi
    done < <(cd "$root" && grep -rnE '^#include "[a-z_]+/' "$folder" --include='*.h' --include='*.cpp' || true)
done
exit $status

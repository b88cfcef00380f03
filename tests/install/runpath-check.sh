#!/usr/bin/env bash
# No binary under the given folders has an empty entry in its RUNPATH or
# RPATH: the loader reads one as the folder the program is started in, and
# would load a library planted there.
#   runpath-check.sh FOLDER...
set -euo pipefail
found=0
checked=0
while IFS= read -r -d '' file; do
  [[ $(head -c 4 "$file" | od -An -c | tr -d ' ') == 177ELF ]] || continue
  path=$(readelf -d "$file" 2>/dev/null | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p')
  [[ -n $path ]] || continue
  checked=$((checked + 1))
  if [[ $path == :* || $path == *: || $path == *::* ]]; then
    echo "FAIL: $file has an empty entry in its search path: '$path'" >&2
    found=1
  fi
done < <(find "$@" -type f \( -perm -u+x -o -name '*.so' -o -name '*.so.*' \) -print0)
((checked > 0)) || { echo "FAIL: no binary with a search path under $*" >&2; exit 1; }
exit "$found"

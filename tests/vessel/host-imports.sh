#!/usr/bin/env bash
# Every host function the module imports must be one the simulator offers
# (host-operations.txt): a host that offers only those must be able to load
# the module. Usage: host-imports.sh MODULE.so host-operations.txt
set -euo pipefail
module="$1"
allowed="$2"
imports="$(nm -DC --undefined-only "$module" | sed -E 's/^ *U +//; s/@.*$//')"
# The host's symbols: free oapi* functions, InitLib, Date2Int and members of
# the host's classes. What the C and C++ runtimes provide is not the host's.
host="$(printf '%s\n' "$imports" | grep -E '^(oapi[A-Za-z_]*\(|InitLib\(|Date2Int\(|VESSEL[23]?::|oapi::|(typeinfo|vtable) for (VESSEL|oapi::))' || true)"
if ! printf '%s\n' "$host" | grep -q '^oapiCreateVessel('; then
  echo "no host import found in $module (not the module, or nm cannot read it)" >&2
  exit 1
fi
bad=0
while IFS= read -r symbol; do
  [ -z "$symbol" ] && continue
  case "$symbol" in
    "typeinfo for "* | "vtable for "*) continue ;;  # the base classes' own parts
  esac
  # Function name: the part before "(", after the last "::".
  name="${symbol%%(*}"
  class=""
  if [[ "$name" == *::* ]]; then
    class="${name%::*}"
    name="${name##*::}"
  fi
  # Constructors, destructors and default callbacks come with the base class.
  if [[ -n "$class" && ( "$name" == "${class##*::}" || "$name" == "~${class##*::}" || "$name" == clbk* ) ]]; then
    continue
  fi
  if ! grep -qx -- "$name" "$allowed"; then
    echo "the module imports $symbol, which the simulator does not offer" >&2
    bad=1
  fi
done <<< "$host"
exit $bad

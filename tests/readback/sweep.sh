#!/usr/bin/env bash
# tests/readback/sweep.sh FOLDER...
#
# Reads back with GPSBabel (plt_readback.sh) every PLT file left under the
# folders by tests that drive the programs from outside, such as the
# end-to-end tests of Quorvane.exe: each NAME_bin.plt whose input is the one
# file beside it named NAME or NAME.EXT. Exits 1 when any reads back wrong,
# or when the folders hold no such pair at all.
set -uo pipefail
readback=$(cd "$(dirname "$0")" && pwd)/plt_readback.sh
pairs=$(mktemp)
trap 'rm -f "$pairs"' EXIT
while IFS= read -r -d '' plt; do
  stem=${plt%_bin.plt}
  inputs=()
  for candidate in "$stem" "$stem".*; do
    [ -f "$candidate" ] && [ "$candidate" != "$plt" ] && [[ $candidate != *_bin.plt ]] && inputs+=("$candidate")
  done
  [ ${#inputs[@]} = 1 ] && printf '%s\0%s\0' "${inputs[0]}" "$plt" >>"$pairs"
done < <(find "$@" -name '*_bin.plt' -type f -print0 2>/dev/null)
count=$(tr -cd '\0' <"$pairs" | wc -c)
if [ "$count" = 0 ]; then
  echo "sweep: no PLT file with its input under $*: nothing to read back" >&2
  exit 1
fi
echo "sweep: reading back $((count / 2)) PLT files"
# Windows-1251 texts in the header come from the Windows program.
xargs -0 -n 2 -P "$(nproc)" sh -c 'bash "$0" "$1" "$2" windows-1251 || { echo "sweep: $2 reads back wrong"; exit 1; }' \
  "$readback" <"$pairs"

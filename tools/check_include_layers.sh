#!/bin/sh
# Checks that folders depend on each other in one direction only. Each #include "a/b/file.h" of a
# source file is an edge from the file's folder to the included file's folder; a folder is a
# folder of platform/ (its subfolders belong to it) or a top-level folder. The edges must have no
# loop, so that each folder can be built and understood from the ones below it. Test code (tests,
# fixtures, platform/testing, tests/, bench/) sits above everything and is left out.
# Usage: check_include_layers.sh [SOURCE_ROOT]; prints the loop and the includes that make it,
# exits 1 when there is one.
set -eu
cd "${1:-.}"

edges=$(
  find platform foundation control_module http_common identity hub channel addressbook \
       mailbutton installer tools -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null |
    grep -Ev '(_test\.cpp$|_test_|test_fixture|test_support|_fixture\.h$|^platform/testing/)' |
    xargs grep -HE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+/[^"]+"' |
    awk '
      function folder(path,   n, part) {
        n = split(path, part, "/")
        return part[1] == "platform" && n > 2 ? part[1] "/" part[2] : part[1]
      }
      {
        file = $0; sub(/:.*/, "", file)
        included = $0; sub(/^[^"]*"/, "", included); sub(/".*/, "", included)
        from = folder(file); to = folder(included)
        if (from != to) { print from, to, file }
      }'
)

loop=$(printf '%s\n' "$edges" | awk '{ print $1, $2 }' | sort -u | tsort 2>&1 >/dev/null |
       sed -n 's/^tsort: \([^ :]*\)$/\1/p' | sort -u)
if [ -z "$loop" ]; then
  exit 0
fi
echo "folders that include each other:"
printf '%s\n' "$loop" | sed 's/^/  /'
echo "includes between them:"
printf '%s\n' "$edges" | while read -r from to file; do
  if printf '%s\n' "$loop" | grep -qx "$from" && printf '%s\n' "$loop" | grep -qx "$to"; then
    echo "  $from -> $to ($file)"
  fi
done | sort -u
exit 1

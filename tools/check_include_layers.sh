#!/bin/sh
# Checks that folders depend on each other as tools/include_rules.txt allows, and in one direction
# only. Each #include "a/b/file.h" of a source file is an edge from the file's folder to the
# included file's folder; a folder is a folder of platform/ or of identity/ (its subfolders belong
# to it), or a top-level folder. Every edge must be listed in the table, and the edges must have no loop, so
# that each folder can be built and understood from the ones below it. Test code (tests, fixtures,
# testing/ folders, tests/, bench/) sits above everything and is left out.
# Usage: check_include_layers.sh [SOURCE_ROOT]; prints the includes the table does not allow, or
# the loop and the includes that make it, and exits 1.
set -eu
cd "${1:-.}"

edges=$(
  find platform foundation control_module http_common interfaces identity hub channel \
       addressbook mailbutton installer tools -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null |
    grep -Ev '(_test\.cpp$|_test_|test_fixture|test_support|_fixture\.h$|(^|/)testing/)' |
    xargs grep -HE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+/[^"]+"' |
    awk '
      function folder(path,   n, part) {
        n = split(path, part, "/")
        return (part[1] == "platform" || part[1] == "identity") && n > 2 ? part[1] "/" part[2] : part[1]
      }
      {
        file = $0; sub(/:.*/, "", file)
        included = $0; sub(/^[^"]*"/, "", included); sub(/".*/, "", included)
        from = folder(file); to = folder(included)
        if (from != to) { print from, to, file }
      }'
)

# The table as "from to" pairs, comments and blank lines left out.
allowed=$(sed 's/#.*//' tools/include_rules.txt |
          awk -F: 'NF >= 2 { n = split($2, to, " "); for (i = 1; i <= n; i++) print $1, to[i] }')
unlisted=$(printf '%s\n' "$edges" | awk -v allowed="$allowed" '
  BEGIN { n = split(allowed, pair, "\n"); for (i = 1; i <= n; i++) ok[pair[i]] = 1 }
  NF == 3 && !(($1 " " $2) in ok) { print "  " $1 " -> " $2 " (" $3 ")" }' | sort -u)
if [ -n "$unlisted" ]; then
  echo "includes that tools/include_rules.txt does not allow:"
  printf '%s\n' "$unlisted"
  exit 1
fi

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

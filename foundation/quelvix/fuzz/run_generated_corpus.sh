#!/bin/sh
# Runs the fuzz driver over a corpus made by the certificate generator: every certificate, key and
# PKCS #12 file it writes, in its subfolders too, each with its truncations and bit flips. The
# corpus is MADE, a folder the generator has completed (it holds .complete, as the folder of the
# certificate test does), or else a temporary folder the generator fills now. Fails unless the
# driver ran every file of the corpus.
# Usage: run_generated_corpus.sh DRIVER GENERATOR [MADE] [driver options]
set -eu
driver=$1
generator=$2
shift 2
made=
case "${1:-}" in
  ''|-*) ;;
  *) made=$1; shift ;;
esac
log=$(mktemp "${TMPDIR:-/tmp}/quelvix-corpus-log.XXXXXX")
if [ -n "$made" ] && [ -f "$made/.complete" ]; then
  corpus=$made
  trap 'rm -f "$log"' EXIT
else
  corpus=$(mktemp -d "${TMPDIR:-/tmp}/quelvix-corpus.XXXXXX")
  trap 'rm -rf "$corpus" "$log"' EXIT
  sh "$generator" "$corpus" > "$log" 2>&1 || { cat "$log"; exit 1; }
fi
"$driver" "$@" "$corpus" > "$log" || { cat "$log"; exit 1; }
cat "$log"
expected=$(find "$corpus" -type f | wc -l)
fuzzed=$(sed -n 's/^\([0-9][0-9]*\) files, .*/\1/p' "$log")
if [ "$fuzzed" != "$expected" ]; then
  echo "the driver ran ${fuzzed:-no} files of the $expected in the corpus" >&2
  exit 1
fi

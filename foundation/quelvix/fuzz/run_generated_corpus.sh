#!/bin/sh
# Runs the fuzz driver over a corpus made at test time by the certificate generator: every
# certificate, key and PKCS #12 file it writes, in its subfolders too, each with its truncations
# and bit flips. Fails unless the driver ran every file of the corpus.
# Usage: run_generated_corpus.sh DRIVER GENERATOR [driver options]
set -eu
driver=$1
generator=$2
shift 2
corpus=$(mktemp -d "${TMPDIR:-/tmp}/quelvix-corpus.XXXXXX")
trap 'rm -rf "$corpus" "$corpus.log"' EXIT
sh "$generator" "$corpus" > "$corpus.log" 2>&1 || { cat "$corpus.log"; exit 1; }
"$driver" "$@" "$corpus" > "$corpus.log" || { cat "$corpus.log"; exit 1; }
cat "$corpus.log"
expected=$(find "$corpus" -type f | wc -l)
fuzzed=$(sed -n 's/^\([0-9][0-9]*\) files, .*/\1/p' "$corpus.log")
if [ "$fuzzed" != "$expected" ]; then
  echo "the driver ran ${fuzzed:-no} files of the $expected in the corpus" >&2
  exit 1
fi

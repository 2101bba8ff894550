#!/bin/sh
# Runs the fuzz driver over a corpus made at test time by the certificate generator: every
# certificate, key and PKCS #12 file it writes, each with its truncations and bit flips.
# Usage: run_generated_corpus.sh DRIVER GENERATOR [driver options]
set -eu
driver=$1
generator=$2
shift 2
corpus=$(mktemp -d "${TMPDIR:-/tmp}/quelvix-corpus.XXXXXX")
trap 'rm -rf "$corpus"' EXIT
sh "$generator" "$corpus" > "$corpus.log" 2>&1 || { cat "$corpus.log"; rm -f "$corpus.log"; exit 1; }
rm -f "$corpus.log"
"$driver" "$@" "$corpus"

#!/bin/sh
# Regenerates the known-answer files of this folder from other implementations: the OpenSSL
# command line (DES, HMAC, TLS1-PRF) and Python's standard library (HMAC over empty data and the
# empty-data key derivation, which OpenSSL's TLS1-PRF refuses). See README.md.
set -eu
cd "$(dirname "$0")"

hex() { od -An -v -tx1 | tr -d ' \n'; }
unhex() { python3 -c 'import sys; sys.stdout.buffer.write(bytes.fromhex(sys.argv[1]))' "$1"; }
IV_HEX=$(printf 'vokemra ' | hex)

# DES, 8-bit output feedback from the IV "vokemra ": CFB-8 encryption of zero bytes shifts
# its own output into the register, so it yields the OFB-8 key stream; cipher = plain XOR it.
# Only the first 8 key bytes key DES; the rest of a 36- or 48-byte key is carried along.
des_line() {  # key_hex plain_hex
  key8=$(printf '%s' "$1" | cut -c1-16)
  n=$(( ${#2} / 2 ))
  stream=$(head -c "$n" /dev/zero | openssl enc -des-cfb8 -provider legacy -provider default \
           -K "$key8" -iv "$IV_HEX" -nopad | hex)
  cipher=$(python3 -c 'import sys; a=bytes.fromhex(sys.argv[1]); b=bytes.fromhex(sys.argv[2]); print(bytes(x^y for x,y in zip(a,b)).hex())' "$2" "$stream")
  echo "$1 $2 $cipher"
}
{
  echo "# key_hex plain_hex cipher_hex: DES-OFB8 from IV \"vokemra \" (made by make_vectors.sh)"
  des_line 0123456789abcdef "$(printf 'Now is the time for all ' | hex)"
  des_line 0123456789abcdef 00
  des_line "$(printf '0123456789abcdefghijklmnopqrstuvwxyz' | hex)" "$(printf 'store record 1' | hex)"
  des_line fefefefefefefefe0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f2021222324252627 \
           "$(python3 -c 'print(bytes((i*7+3)&255 for i in range(3720)).hex())')"
} > des_ofb8.txt

# HMAC over empty data, which RFC 2202 does not cover (the RFC's own vectors are typed into
# hmac.txt by hand from RFC 2202, sections 2 and 3).
hmac_cli() {  # digest key_hex data_hex
  unhex "$3" | openssl mac -digest "$1" -macopt "hexkey:$2" HMAC | tr 'A-F' 'a-f'
}

# The key derivation: OpenSSL's TLS1-PRF (digest MD5-SHA1) with secret = label || seed and
# seed = data, for non-empty data; Python's hmac module for empty data.
kdf_cli() {  # data_hex label seed_hex
  secret=$(printf '%s' "$2" | hex)$3
  openssl kdf -keylen 48 -kdfopt digest:MD5-SHA1 -kdfopt "hexsecret:$secret" \
          -kdfopt "hexseed:$1" TLS1-PRF | tr -d ':' | tr 'A-F' 'a-f'
}
kdf_python() {  # data_hex label seed_hex
  python3 - "$@" <<'PY'
import hashlib, hmac, sys
data = bytes.fromhex(sys.argv[1]); secret = sys.argv[2].encode() + bytes.fromhex(sys.argv[3])
def p_hash(name, key, seed, n):
    out, a = b"", seed
    while len(out) < n:
        a = hmac.new(key, a, name).digest()
        out += hmac.new(key, a + seed, name).digest()
    return out[:n]
h = len(secret) // 2
s1, s2 = secret[:len(secret) - h], secret[h:]
print(bytes(x ^ y for x, y in zip(p_hash("md5", s1, data, 48), p_hash("sha1", s2, data, 48))).hex())
PY
}
SEED36=$(python3 -c 'print(bytes(range(0x40, 0x40 + 36)).hex())')
{
  echo "# digest key_hex data_hex mac_hex: HMAC over empty data (openssl mac)"
  echo "MD5 4a656665 - $(hmac_cli MD5 4a656665 '')"
  echo "SHA1 4a656665 - $(hmac_cli SHA1 4a656665 '')"
  echo "MD5 - - $(openssl mac -digest MD5 -macopt key: HMAC < /dev/null | tr 'A-F' 'a-f')"
  echo "SHA1 - - $(openssl mac -digest SHA1 -macopt key: HMAC < /dev/null | tr 'A-F' 'a-f')"
} > hmac_empty.txt
{
  echo "# data_hex label seed_hex key_hex: the 48-byte key derivation (\"-\" is empty)"
  for label in "bowl hat" "map calibrated thread" "garden overturned clover"; do
    data=$(printf '123456secret' | hex)
    echo "$data $(printf '%s' "$label" | hex) $SEED36 $(kdf_cli "$data" "$label" "$SEED36")"
  done
  data=$(python3 -c 'print(bytes(range(48)).hex())')
  echo "$data $(printf 'map calibrated thread' | hex) $SEED36 $(kdf_cli "$data" "map calibrated thread" "$SEED36")"
  echo "- $(printf 'bowl hat' | hex) $SEED36 $(kdf_python '' 'bowl hat' "$SEED36")"
  echo "- - - $(kdf_python '' '' '')"
} > derive_key.txt

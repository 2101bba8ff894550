#!/bin/sh
# Makes, with the OpenSSL command line, the demo portal's TLS files: a CA (portal-ca.pem, which
# the emulated machine is told to trust) and the server's key and certificate for 127.0.0.1; and
# the publisher that signs the portal's update release (publisher.pem, which the machine trusts
# for downloaded programs, and publisher.key).
# Usage: make_portal_cert.sh FOLDER
set -eu
out=$1
mkdir -p "$out"
cd "$out"
OPENSSL_CONF=/dev/null
export OPENSSL_CONF

cat > portal.cnf <<CNF
[ req ]
distinguished_name = dn
prompt = no
[ dn ]
CN = unused
[ ca_ext ]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[ server_ext ]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1
CNF

openssl req -new -x509 -newkey rsa:2048 -nodes -config portal.cnf -extensions ca_ext \
  -keyout portal-ca.key -subj "/C=CN/O=Vexa Demo/CN=Vexa Demo Portal CA" -days 3650 \
  -out portal-ca.pem 2>/dev/null
openssl req -new -newkey rsa:2048 -nodes -config portal.cnf -keyout portal.key \
  -subj "/C=CN/O=Vexa Demo/CN=127.0.0.1" -out portal.csr 2>/dev/null
openssl x509 -req -in portal.csr -CA portal-ca.pem -CAkey portal-ca.key -set_serial 8193 \
  -days 730 -extfile portal.cnf -extensions server_ext -out portal.pem 2>/dev/null
openssl req -x509 -newkey rsa:2048 -nodes -days 730 -subj "/C=CN/O=Vexa Demo/CN=Vexa Demo Publisher" \
  -addext keyUsage=critical,digitalSignature -addext extendedKeyUsage=codeSigning \
  -keyout publisher.key -out publisher.pem 2>/dev/null
rm -f portal.csr portal.cnf portal-ca.srl

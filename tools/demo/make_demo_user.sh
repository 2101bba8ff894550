#!/bin/sh
# Makes, with the OpenSSL command line, the demo's test CA and one user: a 1024-bit key, a
# certificate whose subject holds the user number in serialNumber and the name as a BMPString
# common name, and the user's certificate backup as the identity service writes one (key and
# certificate named "default", password Base64(MD5(login password))).
# Usage: make_demo_user.sh FOLDER LOGIN_PASSWORD
set -eu
out=$1
password=$2
mkdir -p "$out"
cd "$out"
OPENSSL_CONF=/dev/null
export OPENSSL_CONF

cat > req.cnf <<CNF
[ req ]
distinguished_name = dn
string_mask = pkix
utf8 = yes
prompt = no
[ dn ]
CN = unused
[ root_ext ]
basicConstraints = critical, CA:TRUE
subjectKeyIdentifier = hash
[ user_ext ]
basicConstraints = CA:FALSE
subjectKeyIdentifier = hash
CNF

openssl genrsa -out ca.key 1024 2>/dev/null
openssl req -new -x509 -config req.cnf -extensions root_ext -key ca.key -days 3650 \
  -subj "/C=CN/O=Vexa Demo/CN=Vexa Demo Root" -out ca.pem
openssl x509 -in ca.pem -outform DER -out ca.der

openssl genrsa -out user.key 1024 2>/dev/null
openssl req -new -config req.cnf -utf8 -key user.key \
  -subj "/C=CN/O=Vexa Demo/CN=王小明/serialNumber=310101.01.0000000000000001" -out user.csr
openssl x509 -req -in user.csr -CA ca.pem -CAkey ca.key -set_serial 4097 -days 730 \
  -extfile req.cnf -extensions user_ext -out user.pem 2>/dev/null
openssl pkcs12 -export -inkey user.key -in user.pem -name default \
  -keypbe PBE-SHA1-3DES -certpbe PBE-SHA1-3DES \
  -passout "pass:$(printf '%s' "$password" | openssl dgst -md5 -binary | openssl base64 -A)" \
  -out user.p12
rm -f user.csr req.cnf ca.srl

#!/bin/sh
# Makes, in the folder named by its argument, the certificates and PKCS #12 files that the tests
# of the distinguished-name, certificate and PKCS #12 objects read, all with the OpenSSL command
# line, so that the toolkit is checked against another implementation. The tests run it at test
# time; nothing it makes is committed. Names, dates and values are listed in README.md.
set -eu
out=$1
mkdir -p "$out"
cd "$out"

# The command line must not pick up a configuration of the machine it runs on.
OPENSSL_CONF=/dev/null
export OPENSSL_CONF

# The private value of the system's certificates: Base64 of kind "A", code 1234, the first four
# bytes of MD5("Quelvix user 123456") and of SHA-1("0000000000000001"), and 37 "%" bytes.
prefix_hex() {  # digest text
  printf '%s' "$2" | openssl dgst "-$1" -binary | head -c 4 | od -An -v -tx1 | tr -d ' \n'
}
hex_to_bytes() {
  hex=$1
  while [ -n "$hex" ]; do
    rest=${hex#??}
    byte=${hex%"$rest"}
    # shellcheck disable=SC2059
    printf "\\$(printf '%03o' "0x$byte")"
    hex=$rest
  done
}
record_hex="411234$(prefix_hex md5 'Quelvix user 123456')$(prefix_hex sha1 '0000000000000001')"
i=0
while [ $i -lt 37 ]; do record_hex="${record_hex}25"; i=$((i + 1)); done
hex_to_bytes "$record_hex" > bank_record.bin
bank_value=$(openssl base64 -A < bank_record.bin)
printf '%s' "$bank_value" > bank_value.txt

cat > req_pkix.cnf <<CNF
[ req ]
distinguished_name = dn
string_mask = pkix
utf8 = yes
prompt = no
[ dn ]
CN = unused
[ ca_ext ]
basicConstraints = critical, CA:TRUE
subjectKeyIdentifier = hash
keyUsage = keyCertSign, cRLSign
CNF
sed 's/string_mask = pkix/string_mask = utf8only/' req_pkix.cnf > req_utf8.cnf

cat > ca.cnf <<CNF
[ ca ]
default_ca = test_ca
[ test_ca ]
database = index.txt
new_certs_dir = issued
serial = serial.txt
default_md = sha256
policy = policy_any
preserve = yes
unique_subject = no
[ policy_any ]
countryName = optional
organizationName = optional
organizationalUnitName = optional
commonName = supplied
serialNumber = optional
emailAddress = optional
[ user_ext ]
basicConstraints = CA:FALSE
subjectKeyIdentifier = hash
certificatePolicies = 1.2.156.112570.1.1, 1.3.6.1.4.1.99999.2
subjectAltName = @user_alt
[ user_alt ]
email.1 = alt.user@example.com
email.2 = second@example.com
otherName.1 = 1.2.156.112570.9.1;OCTETSTRING:$bank_value
[ plain_ext ]
subjectKeyIdentifier = hash
CNF
mkdir -p issued
: > index.txt
echo 9A01 > serial.txt

# The root: self-signed, basic constraints CA:TRUE, e-mail in the subject.
openssl genrsa -out ca.key 1024 2>/dev/null
openssl req -new -x509 -config req_pkix.cnf -extensions ca_ext -key ca.key -days 3650 \
  -set_serial 1 -subj "/C=CN/O=Quelvix Test/CN=Quelvix Test Root/emailAddress=root@example.com" \
  -out ca.pem
openssl x509 -in ca.pem -outform DER -out ca.der

# The user: a Chinese common name (BMPString under string_mask pkix), two OUs, the user number
# in serialNumber, dates as UTCTime and GeneralizedTime, serial 9A01 (stored as 00 9A 01).
openssl genrsa -out user.key 1024 2>/dev/null
openssl req -new -config req_pkix.cnf -utf8 -key user.key \
  -subj "/C=CN/O=Quelvix Test/OU=Unit One/OU=Unit Two/CN=张三/serialNumber=123456.01.0000000000000001" \
  -out user.csr
openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -in user.csr -out user.pem \
  -startdate 201231235959Z -enddate 20550101120000Z -extensions user_ext -notext 2>/dev/null
openssl x509 -in user.pem -outform DER -out user.der

# The same key under UTF8String names, valid until the UTCTime 491231235959Z (the year 2049).
openssl req -new -config req_utf8.cnf -utf8 -key user.key \
  -subj "/C=CN/O=Quelvix Test/CN=李四/serialNumber=654321.02.0000000000000002" -out utf8.csr
openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -in utf8.csr -out utf8.pem \
  -startdate 991231235959Z -enddate 491231235959Z -extensions plain_ext -notext 2>/dev/null
openssl x509 -in utf8.pem -outform DER -out utf8.der

# What other tools say of the user's certificate and key, for the tests to compare with.
openssl rsa -in user.key -RSAPublicKey_out -outform DER -out user_rsa_public.der 2>/dev/null
openssl rsa -in user.key -traditional -outform DER -out user_rsa_private.der 2>/dev/null
openssl x509 -in user.pem -noout -ext subjectKeyIdentifier | tail -n 1 | tr -d ' :\n' \
  > user_ski_hex.txt

# Keys that are not RSA.
openssl req -new -x509 -config req_pkix.cnf -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 \
  -nodes -keyout ec.key -subj "/CN=EC key" -days 30 -outform DER -out ec.der
openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:1024 -out dsa_params.pem
openssl req -new -x509 -config req_pkix.cnf -newkey dsa:dsa_params.pem -nodes -keyout dsa.key \
  -subj "/CN=DSA key" -days 30 -outform DER -out dsa.der

# An otherName whose value is a UTF8String rather than an OCTET STRING.
openssl req -new -x509 -config req_pkix.cnf -key user.key -subj "/CN=Other name" -days 30 \
  -addext "subjectAltName = otherName:1.2.156.112570.9.1;UTF8:not an octet string" \
  -outform DER -out othername_utf8.der

# A certificate longer than 2048 bytes (a long comment extension), alone in a PKCS #12 file.
long_comment=$(head -c 2000 /dev/zero | tr '\0' x)
openssl req -new -x509 -config req_pkix.cnf -key user.key -subj "/CN=Long" -days 30 \
  -addext "nsComment = $long_comment" -out long.pem
openssl x509 -in long.pem -outform DER -out long.der
openssl pkcs12 -export -nokeys -in long.pem -passout pass:Secret1 \
  -certpbe PBE-SHA1-3DES -out p12_long_cert.p12

# PKCS #12 files of the user's key and certificate with the root beside them, password
# "Secret1", friendly name "default" on the user's certificate and key.
export_p12() {  # output, then extra options
  target=$1
  shift
  openssl pkcs12 -export -inkey user.key -in user.pem -certfile ca.pem -name default \
    -passout pass:Secret1 -out "$target" "$@"
}
export_p12 p12_3des.p12 -keypbe PBE-SHA1-3DES -certpbe PBE-SHA1-3DES
export_p12 p12_rc2.p12 -legacy
export_p12 p12_aes.p12
export_p12 p12_clear_cert.p12 -certpbe NONE

# A GBK password (the bytes D5 C5 C8 FD), each byte one BMP unit: the command line takes its
# password as UTF-8, so it is given the UTF-8 of U+00D5 U+00C5 U+00C8 U+00FD.
printf '\303\225\303\205\303\210\303\275' > gbk_password_utf8.txt
export_p12 p12_gbk.p12 -keypbe PBE-SHA1-3DES -certpbe PBE-SHA1-3DES \
  -passout file:gbk_password_utf8.txt

rm -f ./*.csr index.txt* serial.txt* req_*.cnf ca.cnf dsa_params.pem
rm -rf issued

# ---------------------------------------------------------------------------------------------
# Certificate chains for the chain, chain-file and personal-security-environment tests, in the
# subfolder chain/ (fuzzed with the rest of the corpus).
# Root -> intermediate -> server certificates, a branch under a certificate that is not a CA,
# and self-signed certificates with and without basic constraints.
mkdir -p chain
cd chain

# The private value of kind "B": "B", code 1234, eight zero bytes and 37 "%".
chain_record_hex=42123400000000000000000000
i=0
while [ $i -lt 37 ]; do chain_record_hex="${chain_record_hex}25"; i=$((i + 1)); done
hex_to_bytes "$chain_record_hex" > bank_b_record.bin
bank_b_value=$(openssl base64 -A < bank_b_record.bin)
rm -f bank_b_record.bin

cat > chain.cnf <<CNF
[ req ]
distinguished_name = dn
prompt = no
[ dn ]
CN = unused
[ ca ]
default_ca = chain_ca
[ chain_ca ]
database = index.txt
new_certs_dir = .
serial = serial.txt
default_md = sha256
policy = policy_any
preserve = yes
unique_subject = no
[ policy_any ]
countryName = optional
organizationName = optional
commonName = supplied
[ root_ext ]
basicConstraints = critical, CA:TRUE
subjectKeyIdentifier = hash
[ inter_ext ]
basicConstraints = critical, CA:TRUE
subjectAltName = otherName:1.2.156.112570.9.1;OCTETSTRING:$bank_b_value
[ server_ext ]
basicConstraints = CA:FALSE
subjectAltName = otherName:1.2.156.112570.9.1;OCTETSTRING:$bank_b_value
[ server_kind_a_ext ]
basicConstraints = CA:FALSE
subjectAltName = otherName:1.2.156.112570.9.1;OCTETSTRING:$bank_value
[ not_ca_ext ]
basicConstraints = critical, CA:FALSE
[ plain_ext ]
subjectKeyIdentifier = hash
CNF

# Certificates that sign others have keys of their own; the servers share one, and so do the two
# self-signed certificates.
for key in root inter not_ca leaf self; do
  openssl genrsa -out "$key.key" 1024 2>/dev/null
done

# make_cert NAME KEY EXTENSION SERIAL SUBJECT [ISSUER]: a certificate for KEY, valid for ten years
# from now, signed by ISSUER (by KEY itself when there is none).
make_cert() {
  if [ -n "${6:-}" ]; then
    set -- "$@" -CA "$6.der" -CAkey "$6.key"
  fi
  name=$1
  key=$2
  extension=$3
  serial=$4
  subject=$5
  shift 5
  [ $# -gt 0 ] && shift
  openssl req -new -x509 -config chain.cnf -extensions "$extension" -key "$key.key" \
    -days 3650 -set_serial "$serial" -subj "$subject" -outform DER -out "$name.der" "$@"
}
make_cert root root root_ext 1 "/C=CN/O=Quelvix Chain/CN=Chain Root"
make_cert inter inter inter_ext 2 "/C=CN/O=Quelvix Chain/CN=Chain Intermediate" root
make_cert leaf leaf server_ext 3 "/C=CN/O=Quelvix Chain/CN=Chain Leaf" inter
make_cert server_us leaf server_ext 4 "/C=US/O=Quelvix Chain/CN=Chain US Server" inter
make_cert server_kind_a leaf server_kind_a_ext 5 "/C=CN/O=Quelvix Chain/CN=Chain Kind A Server" \
  inter
make_cert not_ca not_ca not_ca_ext 6 "/C=CN/O=Quelvix Chain/CN=Chain Not A CA" root
make_cert under_not_ca leaf plain_ext 7 "/C=CN/O=Quelvix Chain/CN=Chain Under Not A CA" not_ca
make_cert self_not_ca self not_ca_ext 8 "/C=CN/CN=Chain Self Not A CA"
make_cert self_plain self plain_ext 9 "/C=US/CN=Chain Self Plain"
openssl x509 -inform DER -in root.der -out root.pem

# The same subject as leaf, ending on two consecutive days (only `openssl ca` sets an end date).
openssl x509 -inform DER -in inter.der -out inter.pem
openssl req -new -config chain.cnf -key leaf.key -subj "/C=CN/O=Quelvix Chain/CN=Chain Leaf" \
  -out dated.csr
: > index.txt
echo 7C01 > serial.txt
for day in 15 16; do
  openssl ca -batch -config chain.cnf -cert inter.pem -keyfile inter.key -in dated.csr \
    -out "leaf_06$day.pem" -extensions server_ext -notext -startdate 20200101000000Z \
    -enddate "203006${day}120000Z" 2>/dev/null
  openssl x509 -in "leaf_06$day.pem" -outform DER -out "leaf_06$day.der"
done

# The server's key as PKCS #1 DER and its public key for `openssl dgst -verify`.
openssl rsa -in leaf.key -traditional -outform DER -out leaf_rsa_private.der 2>/dev/null
openssl rsa -in leaf.key -pubout -out leaf_public.pem 2>/dev/null

rm -f ./*.csr index.txt* serial.txt* chain.cnf inter.pem leaf_06??.pem 7C0?.pem
cd ..

# ---------------------------------------------------------------------------------------------
# Identity-service backups, in the subfolder identity/: users' certificates issued by a root of
# their own and their backup files as the system makes them (certificate and key named
# "default", password Base64(MD5(login password))). RSA-1024 keys except the one that is too
# large for the user record. Subjects hold the user number in serialNumber and the user name as
# a BMPString common name (string_mask pkix).
mkdir -p identity
cd identity

cat > identity_req.cnf <<CNF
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
CNF
cat > identity_ca.cnf <<CNF
[ ca ]
default_ca = identity_ca
[ identity_ca ]
database = index.txt
new_certs_dir = .
serial = serial.txt
default_md = sha256
policy = policy_any
preserve = yes
unique_subject = no
[ policy_any ]
countryName = optional
organizationName = optional
commonName = supplied
serialNumber = optional
[ user_ext ]
basicConstraints = CA:FALSE
subjectKeyIdentifier = hash
CNF
: > index.txt
echo 5E01 > serial.txt

openssl genrsa -out root.key 1024 2>/dev/null
openssl req -new -x509 -config identity_req.cnf -extensions root_ext -key root.key -days 7300 \
  -set_serial 1 -subj "/C=CN/O=Vexa Identity Test/CN=Vexa Identity Root" -out root.pem
openssl x509 -in root.pem -outform DER -out root.der

backup_password() {  # login password -> Base64 of its MD5 digest
  printf '%s' "$1" | openssl dgst -md5 -binary | openssl base64 -A
}
# make_user NAME BITS SUBJECT START END: NAME.key, NAME.pem, NAME.der and NAME_public.pem.
make_user() {
  openssl genrsa -out "$1.key" "$2" 2>/dev/null
  openssl req -new -config identity_req.cnf -utf8 -key "$1.key" -subj "$3" -out "$1.csr"
  openssl ca -batch -config identity_ca.cnf -cert root.pem -keyfile root.key -in "$1.csr" \
    -out "$1.pem" -startdate "$4" -enddate "$5" -extensions user_ext -notext 2>/dev/null
  openssl x509 -in "$1.pem" -outform DER -out "$1.der"
  openssl x509 -in "$1.pem" -noout -pubkey > "$1_public.pem"
}
# make_backup OUTPUT KEY CERT LOGIN_PASSWORD: a backup as the system's export writes it.
make_backup() {
  openssl pkcs12 -export -inkey "$2.key" -in "$3.pem" -name default \
    -keypbe PBE-SHA1-3DES -certpbe PBE-SHA1-3DES -passout "pass:$(backup_password "$4")" \
    -out "$1"
}
make_user wang 1024 "/C=CN/O=Vexa Identity Test/CN=王小明/serialNumber=310101.01.0000000000000001" \
  20200101000000Z 20491231235959Z
make_user li 1024 "/C=CN/O=Vexa Identity Test/CN=李雷/serialNumber=310102.02.0000000000000002" \
  20200101000000Z 20491231235959Z
make_user wang_new_id 1024 \
  "/C=CN/O=Vexa Identity Test/CN=王小明/serialNumber=310109.01.0000000000000009" \
  20200101000000Z 20491231235959Z
make_user big 2048 "/C=CN/O=Vexa Identity Test/CN=韩梅梅/serialNumber=310103.03.0000000000000003" \
  20200101000000Z 20491231235959Z
make_user expired 1024 "/C=CN/O=Vexa Identity Test/CN=赵过期/serialNumber=310104.04.0000000000000004" \
  20000101000000Z 20101231235959Z
make_user long_id 1024 "/C=CN/O=Vexa Identity Test/CN=钱长号/serialNumber=3101050.05.0000000000000005" \
  20200101000000Z 20491231235959Z
make_backup wang.p12 wang wang Wang1234
make_backup li.p12 li li Li567890
make_backup wang_new_id.p12 wang_new_id wang_new_id Wang1234
make_backup big.p12 big big Big12345
make_backup expired.p12 expired expired Old12345
make_backup long_id.p12 long_id long_id Long1234
# The command line's own default protection (AES-256 with PBKDF2, and a MAC), which other
# programs that make backups use.
openssl pkcs12 -export -inkey wang.key -in wang.pem -name default \
  -passout "pass:$(backup_password Wang1234)" -out wang_aes.p12

rm -f ./*.csr index.txt* serial.txt* identity_req.cnf identity_ca.cnf ./5E0?.pem
cd ..

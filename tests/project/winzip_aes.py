#!/usr/bin/python3
"""A second, independent WinZip AES implementation for the tests.

    winzip_aes.py encrypt PASSHEX SALTHEX PLAINHEX   -> salt|verifier|cipher|code as hex
    winzip_aes.py decrypt PASSHEX KEYBITS DATAHEX    -> plaintext as hex, exit 1 when
                                                        the verifier or the code differ
Built on python3-cryptography; the counter is formulated as a 128-bit
little-endian number rather than the 8-byte form of the program.
"""
import hmac as std_hmac
import sys

from cryptography.hazmat.primitives import hashes, hmac
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC


def derive(password, salt, keylen):
    kdf = PBKDF2HMAC(algorithm=hashes.SHA1(), length=2 * keylen + 2, salt=salt, iterations=1000)
    d = kdf.derive(password)
    return d[:keylen], d[keylen:2 * keylen], d[2 * keylen:]


def ctr_xor(key, data):
    enc = Cipher(algorithms.AES(key), modes.ECB()).encryptor()
    out = bytearray()
    for i in range(0, len(data), 16):
        block = enc.update((i // 16 + 1).to_bytes(16, "little"))
        out += bytes(a ^ b for a, b in zip(data[i:i + 16], block))
    return bytes(out)


def mac(key, data):
    h = hmac.HMAC(key, hashes.SHA1())
    h.update(data)
    return h.finalize()[:10]


def main(argv):
    if argv[1] == "encrypt":
        password, salt, plain = (bytes.fromhex(a) for a in argv[2:5])
        keylen = {8: 16, 12: 24, 16: 32}[len(salt)]
        aes_key, mac_key, verifier = derive(password, salt, keylen)
        cipher = ctr_xor(aes_key, plain)
        print((salt + verifier + cipher + mac(mac_key, cipher)).hex())
        return 0
    if argv[1] == "decrypt":
        password = bytes.fromhex(argv[2])
        keylen = int(argv[3]) // 8
        data = bytes.fromhex(argv[4])
        saltlen = keylen // 2
        salt, verifier = data[:saltlen], data[saltlen:saltlen + 2]
        cipher, code = data[saltlen + 2:-10], data[-10:]
        aes_key, mac_key, expected = derive(password, salt, keylen)
        if not std_hmac.compare_digest(verifier, expected):
            return 1
        if not std_hmac.compare_digest(code, mac(mac_key, cipher)):
            return 1
        print(ctr_xor(aes_key, cipher).hex())
        return 0
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

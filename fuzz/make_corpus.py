#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/<target>/.

Each seed is a small, well-formed input in the target's own input layout (see the comment
at the top of each fuzz_*.cpp), so that fuzzing starts from the paths a real transfer takes.
Run it again after changing an input layout; the crash inputs kept beside the seeds
(named crash-*) are left alone."""

import pathlib

STX, ETX, ENQ, ACK, NAK = 0x02, 0x03, 0x05, 0x06, 0x15
CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"


def frame(data, byte1=0):
    n = len(data)
    s = sum(data)
    return bytes([STX, byte1, (n >> 8) & 0x0F, n & 0xFF]) + bytes(data) + s.to_bytes(4, "big") + bytes([ETX])


def header(offset=9, count=1):
    data = bytearray(offset + 40)
    data[8] = offset
    data[offset + 31] = count
    return frame(data)


def data_frame(seed, length=2060):
    return frame(bytes((seed + i) & 0xFF for i in range(length)))


def u16(v):
    return v.to_bytes(2, "big")


def write(target, name, content):
    d = CORPUS / target
    d.mkdir(parents=True, exist_ok=True)
    (d / name).write_bytes(bytes(content))


def receive_header():
    t = "fuzz_receive_header"
    write(t, "flash", bytes([0, 0]) + header())
    write(t, "noise-before-stx", bytes([1, 0]) + b"\x00\xff\x17" + header(20, 3))
    write(t, "eeprom-count-1", bytes([3, 0]) + header())
    write(t, "cut-short", bytes([2, 0]) + header()[:30])
    write(t, "offset-255", bytes([4, 0]) + header(255, 2))
    write(t, "late", bytes([0, 1 + 4 * 40]) + header())
    write(t, "port-fails", bytes([0, 2]) + header())
    write(t, "split", bytes([0, 3 + 4 * 10]) + header())


def receive_partition():
    t = "fuzz_receive_partition"
    head = lambda v, k: bytes([5, v, k])
    full = lambda seed: bytes([4, seed])
    start = lambda part, pl: bytes([part]) + u16(pl) + bytes([0])
    write(t, "sound-16", start(0, 64) + head(9, 1) + b"".join(full(i) for i in range(16)))
    write(t, "eeprom-4", start(3, 64) + head(9, 1) + b"".join(full(i) for i in range(4)))
    bad = bytes([2, 20]) + frame(bytes(11))[:-1] + b"\x00"
    write(t, "rejected-then-sent", start(1, 32) + head(12, 1) + full(1) + bad + full(2) + bytes([0]))
    write(t, "short-last", start(2, 64) + head(9, 1) + full(1) + bytes([3, 40]) + bytes(range(40)))
    write(t, "app-ends-early", start(4, 64) + head(9, 1) + full(1) + bytes([2, 3, 0x55, 0x55, ETX]))
    write(t, "port-fails", start(0, 64) + head(9, 1) + full(1) + bytes([1]))
    write(t, "length-wrong", start(0, 2048) + head(9, 1) + bytes([7]) + u16(2069) + b"\x02\x00\x0f\xff" + bytes(2065))
    write(t, "late-reply", start(0, 16) + head(9, 1) + bytes([6, 50, 37]) + data_frame(1, 28))
    write(t, "write-fails", bytes([0]) + u16(64) + bytes([2]) + head(9, 1) + full(1) + full(2))
    write(t, "too-long-setting", start(0, 3000) + head(9, 1))


def ini():
    t = "fuzz_ini"
    text = b"[OPTIONS]\r\nLastDir=/home/user/\r\nPort=COM1\r\nBAUD_RATE=115200\r\nPacketLength=2048\r\nSPEED=10\r\n"
    write(t, "change-port", bytes([1, 0, 5]) + text + b"\x00/dev/ttyUSB0")
    write(t, "add-key", bytes([7, 1, 40]) + b"[options]\nPort = COM3\n\x00 two blanks ")
    write(t, "quoted", bytes([0, 2, 255]) + b"; comment\n[ OPTIONS ]\nlastdir = \"C:\\a;b\\\"\n\x00'quoted'")
    write(t, "new-section", bytes([3, 0, 4]) + b"[OTHER]\nPort=COM2" + b"\x00" + b"2048")
    write(t, "empty-file", bytes([0, 0, 3]) + b"\x00/tmp/")
    write(t, "bom-duplicates", bytes([2, 0, 6]) + b"\xef\xbb\xbf[OPTIONS]\nBAUD_RATE=9600\n[OPTIONS]\nBAUD_RATE=1\n\x00-0012x")
    write(t, "refused-key", bytes([9, 0, 9]) + b"[OPTIONS]\na=b\n\x00value")


def upload_file():
    t = "fuzz_upload_file"
    part = header(9, 1) + data_frame(1) + data_frame(2)
    write(t, "image-set-enq", bytes([0, 4, 1, 1, 1, 1]) + part)
    eeprom = header(9, 1) + data_frame(1) + data_frame(2) + data_frame(3) + data_frame(4, 100)
    write(t, "eeprom-sound", bytes([3 << 2, 2, 1, 1]) + eeprom)
    write(t, "image-set-nak", bytes([4 << 2, 6, 1, 1, 6, 1, 3, 0]) + part)
    urt = bytes([0, 0]) + (3).to_bytes(4, "big") + header(9, 5) + data_frame(3) + data_frame(4)
    write(t, "urt", bytes([1, 3, 1, 1, 1]) + urt)
    write(t, "urt-negative", bytes([1, 1, 1]) + bytes([0, 0, 0, 0, 0, 0]) + header())
    write(t, "too-short", bytes([0, 1, 1]) + header()[:11])
    write(t, "silent-after-enq", bytes([0, 1, 1]) + header(9, 2))
    write(t, "one-frame", bytes([2]) + u16(2060) + bytes([0]) + data_frame(5)[:100])
    write(t, "one-frame-urt", bytes([3]) + u16(60) + bytes([6]) + urt[:80])


def inspect():
    t = "fuzz_inspect"
    urt = bytes([0, 0]) + (3).to_bytes(4, "big") + header(9, 5) + data_frame(3) + data_frame(4)
    write(t, "urt-sound", bytes([1]) + urt)
    write(t, "urt-cut", bytes([1]) + urt[:3000])
    files = b""
    for k in range(5):
        content = header(9 + k, 0)
        files += bytes([1]) + u16(len(content)) + content
    write(t, "image-set-sound", bytes([0]) + files)
    one = header(9, 1) + data_frame(1)[:500]
    write(t, "image-set-missing", bytes([0, 0, 0, 0, 1]) + u16(len(one)) + one)


if __name__ == "__main__":
    receive_header()
    receive_partition()
    ini()
    upload_file()
    inspect()

#!/usr/bin/env python3
"""Writes the seed corpus for the fuzz harnesses: small valid files of every kind and shape, and a
few broken ones. Usage: fuzz/make_corpus.py [OUTPUT_FOLDER]   (default: fuzz/corpus)"""

import os
import struct
import sys


def i32(*values):
    return struct.pack("<" + "i" * len(values), *values)


def sft_header(num_tables, params=(0, 3, 32)):
    return b"SFNT" + i32(10, *params, num_tables) + bytes(16)


def bm_header(palette_included, num_images, bits_per_pixel, offset_x=0, offset_y=0, transparent=0):
    head = b"BM  " + i32(70, 0, palette_included, num_images, offset_x, offset_y, transparent, 0, bits_per_pixel)
    return head + bytes(128 - len(head))


def table(first, last, widths=None):
    out = struct.pack("<HH", first, last)
    n = last - first + 1
    x = 0
    for i in range(max(n, 0)):
        w = widths[i % len(widths)] if widths else (i % 7) + 1
        out += i32(x, w)
        x += w
    return out


def image(width, height, bytes_per_pixel, seed=1):
    count = width * height * bytes_per_pixel
    return i32(width, height) + bytes((seed * 37 + i * 11) % 256 for i in range(count))


def palette(seed=0):
    return bytes((seed + i * 3) % 256 for i in range(768))


def sft_fonts():
    yield "empty_8bit", sft_header(0) + bm_header(0, 1, 8) + image(0, 0, 1)
    yield "one_table_8bit", sft_header(1) + table(48, 58) + bm_header(0, 1, 8) + image(40, 3, 1)
    yield "one_table_palette", sft_header(1) + table(32, 40) + bm_header(2, 1, 8) + image(30, 4, 1) + palette()
    yield "one_table_16bit", sft_header(1) + table(65, 70) + bm_header(0, 1, 16) + image(12, 3, 2)
    yield "one_table_16bit_palette", sft_header(1) + table(65, 66) + bm_header(2, 1, 16) + image(5, 2, 2) + palette(9)
    fourteen = b"".join(table(32 + 10 * t, 32 + 10 * t + t % 4) for t in range(14))
    yield "fourteen_tables", sft_header(14) + fourteen + bm_header(0, 1, 8) + image(50, 2, 1)
    yield "fourteen_tables_palette", sft_header(14) + fourteen + bm_header(2, 1, 8) + image(20, 5, 1) + palette(4)
    yield "inverted_range", sft_header(2) + table(5, 4) + table(161, 161) + bm_header(0, 1, 8) + image(3, 3, 1)
    yield "negative_tables", sft_header(-3) + bm_header(1, 0, 24)
    yield "no_images_palette", sft_header(1) + table(0, 1) + bm_header(2, 0, 8) + palette(7)
    yield "two_images", sft_header(1) + table(97, 99) + bm_header(3, 2, 0) + image(4, 2, 1) + image(2, 2, 1, 5)
    yield "trailing_bytes", sft_header(0) + bm_header(0, 1, 8) + image(2, 2, 1) + b"tail"
    yield "short_in_bm_header", sft_header(0) + bm_header(0, 1, 8)[:60]
    yield "negative_width", sft_header(0) + bm_header(0, 1, 8) + i32(-4, 0)


def bm_files():
    yield "no_images_palette", bm_header(2, 0, 8) + palette(1)
    yield "one_image_8bit", bm_header(2, 1, 8) + image(4, 2, 1) + palette(2)
    yield "one_image_16bit", bm_header(2, 1, 16) + image(4, 2, 2) + palette(3)
    yield "no_palette", bm_header(0, 1, 8) + image(3, 3, 1) + b"extra bytes that are not read"
    yield "three_images", bm_header(2, 3, 8) + image(1, 1, 1) + image(2, 1, 1) + image(0, 5, 1) + palette(4)
    yield "one_short_of_palette", bm_header(2, 0, 8) + palette(5)[:767]


def cmp_header(trans):
    return bytes(8) + i32(trans) + bytes(52)


def cmp_files():
    light = bytes((i * 5) % 256 for i in range(64 * 256))
    trans = bytes((i * 13) % 256 for i in range(256 * 256))
    yield "no_trans", cmp_header(0) + palette(6) + light
    yield "with_trans", cmp_header(1) + palette(7) + light + trans
    yield "negative_trans", cmp_header(-1) + palette(8) + light + b"ignored"
    yield "trans_missing", cmp_header(1) + palette(9) + light


def pal_files():
    colours = [(i, (i * 7) % 256, 255 - i) for i in range(256)]
    body = "".join("%d %d %d\r\n" % c for c in colours)
    yield "good", ("JASC-PAL\r\n0100\r\n256\r\n" + body).encode()
    yield "good_cr_only", ("JASC-PAL\r0100\r256\r" + body.replace("\r\n", "\r")).encode()
    yield "good_ctrl_z", ("JASC-PAL\r\n0100\r\n256\r\n" + body + "\x1a trailing").encode()
    odd = "300 -1 $10\r\n+5 $ff  7\r\n" + "".join("%d %d %d\r\n" % c for c in colours[2:])
    yield "odd_numbers", ("JASC-PAL\r\n0100\r\n256\r\n" + odd).encode()
    yield "lf_only", ("JASC-PAL\n0100\n256\n" + body.replace("\r\n", "\n")).encode()
    yield "lower_case", ("jasc-pal\r\n0100\r\n256\r\n" + body).encode()
    yield "sixteen", ("JASC-PAL\r\n0100\r\n16\r\n" + body[:200]).encode()
    yield "short", ("JASC-PAL\r\n0100\r\n256\r\n" + "".join("%d %d %d\r\n" % c for c in colours[:255])).encode()
    yield "fourth_value", ("JASC-PAL\r\n0100\r\n256\r\n1 2 3 4\r\n").encode()
    yield "bad_hex", ("JASC-PAL\r\n0100\r\n256\r\n$ $fffffffff 0x10\r\n").encode()


def ini_files():
    good = (
        "[General]\nFORM_LEFT=10\nFORM_TOP=20\nFORM_WIDTH=400\nFORM_HEIGHT=300\nFORM_MAXIMIZED=1\n"
        "FONT_NAME=DejaVu Sans\nFONT_SIZE=12\nFONT_BOLD=5\nFONT_ITALIC=0\n"
        "LAST_OPEN_FONT=/home/user/fonts\nLAST_OPEN_PALETTE=/home/user/pal\nLAST_SAVE_FONT=/tmp\n"
        "LAST_EXPORT_BITMAP=\nRECENT_FILE_0=/home/user/fonts/msgfont.sft\nRECENT_FILE_1=/home/user/pal/a.cmp\n"
        "RECENT_FILE_2=\nRECENT_FILE_3=\nRECENT_FILE_4=\n"
    )
    yield "good", good.encode()
    yield "good_crlf", good.replace("\n", "\r\n").encode()
    yield "truncated", good[: len(good) // 2].encode()
    yield "wrong_types", (
        "[General]\nFORM_LEFT=left\nFORM_TOP=4294967280\nFORM_WIDTH=99999999999\nFORM_HEIGHT=0x10\n"
        "FORM_MAXIMIZED=yes\nFONT_NAME=a, b, c\nFONT_SIZE=\nRECENT_FILE_0=@ByteArray(abc)\n"
        "RECENT_FILE_1=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1)\nLAST_OPEN_FONT=\"quoted; text\"\n"
    ).encode()
    yield "escapes", "[General]\nFONT_NAME=\\x263a\\0tail\\n\\t\nRECENT_FILE_0=\"a\\\\b\"\n[Other]\nFORM_LEFT=3\n".encode()
    yield "junk", bytes((i * 131 + 7) % 256 for i in range(512))
    yield "no_section", b"FORM_LEFT=5\nFONT_SIZE=-16\n"
    yield "other_keys", (
        "ZOOM = \"2\" \n[Other]\nb=2\na=x, \"y, z\"\n; comment\n[General]\nFONT_SIZE=9\nOBJ=@Rect(1 2 3 4)\n"
        "[%General]\nq=\"open\n[%67eneral]\n%2F=\\x41\\101\n[]\n=empty\n"
    ).encode()
    yield "continued", b"\xef\xbb\xbf[General]\nFONT_NAME=ab\\\ncd\nLAST_SAVE_FONT=@@x\nRECENT_FILE_0=@String(s)\n"


KINDS = {
    "sft": sft_fonts,
    "bm": bm_files,
    "cmp": cmp_files,
    "pal": pal_files,
    "settings": ini_files,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "corpus")
    for kind, make in KINDS.items():
        folder = os.path.join(out, kind)
        os.makedirs(folder, exist_ok=True)
        count = 0
        for name, data in make():
            with open(os.path.join(folder, "seed_" + name), "wb") as f:
                f.write(data)
            count += 1
        print("%-9s %2d seeds in %s" % (kind, count, folder))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the seed corpus for the fuzz harnesses: small valid files of every kind and shape, and a
few broken ones. Usage: fuzz/make_corpus.py [OUTPUT_FOLDER]   (default: fuzz/corpus)"""

import os
import struct
import sys
import zlib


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
    yield "bom", b"\xef\xbb\xbf" + ("JASC-PAL\r\n0100\r\n256\r\n" + body).encode()
    yield "trailing_blanks", ("JASC-PAL \t\r\n0100\r\n256\t\r\n" + body.replace("\r\n", " \t\r\n")).encode()
    yield "lf_then_crlf", ("JASC-PAL\n0100\r\n256\n" + body).encode()
    yield "sixteen_lines", ("JASC-PAL\n0100\n16\n" + body.replace("\r\n", "\n")[:120]).encode()
    yield "raw_768", palette(11)
    short = "JASC-PAL\r\n0100\r\n16\r\n" + "".join("%d %d %d\r\n" % c for c in colours[:16])
    yield "paintshop_of_768_bytes", (short[:10] + "v" * (768 - len(short)) + short[10:]).encode()


def gpl_files():
    colours = [(i, (i * 7) % 256, 255 - i) for i in range(256)]
    body = "".join("%3d %3d %3d\tIndex %d\n" % (r, g, b, i) for i, (r, g, b) in enumerate(colours))
    yield "good", ("GIMP Palette\nName: Seed\nColumns: 16\n#\n" + body).encode()
    yield "good_crlf", ("GIMP Palette\r\nName: Seed\r\n#\r\n" + body.replace("\n", "\r\n")).encode()
    yield "sixteen", ("GIMP Palette\nName: Sixteen\n" + "".join(body.splitlines(True)[:16])).encode()
    yield "bom_no_names", b"\xef\xbb\xbf" + b"GIMP Palette\n1 2 3\n  4\t5 6\n"
    yield "comments_and_blanks", b"GIMP Palette\n# comment\n\n \t\nName: x\n10 20 30 named colour\n"
    yield "bad_value", b"GIMP Palette\n1 2 3\n4 256 6\n"
    yield "missing_blue", b"GIMP Palette\n1 2\n"
    yield "too_many", ("GIMP Palette\n" + body + "1 2 3\n").encode()
    yield "lower_case", b"GIMP palette\n1 2 3\n"


def be32(*values):
    return struct.pack(">" + "I" * len(values), *values)


def png_chunk(kind, data):
    return be32(len(data)) + kind + data + be32(zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(colour_type=3, chunks=b""):
    header = png_chunk(b"IHDR", be32(2, 2) + bytes([8, colour_type, 0, 0, 0]))
    return b"\x89PNG\r\n\x1a\n" + header + chunks + png_chunk(b"IEND", b"")


def bitmap(bits, header_size=40, entries=None, used=0):
    count = entries if entries is not None else (1 << bits if bits <= 8 else 0)
    entry = 3 if header_size == 12 else 4
    pixels_at = 14 + header_size + count * entry
    row = ((2 * bits + 31) // 32) * 4
    out = b"BM" + i32(pixels_at + 2 * row, 0, pixels_at, header_size)
    if header_size == 12:
        out += struct.pack("<HHHH", 2, 2, 1, bits)
    else:
        out += i32(2, 2) + struct.pack("<HH", 1, bits) + i32(0, 2 * row, 2835, 2835, used, 0) + bytes(header_size - 40)
    table = palette(13)
    for i in range(count):
        rgb = table[3 * (i % 256): 3 * (i % 256) + 3]
        out += bytes([rgb[2], rgb[1], rgb[0]]) + (b"\0" if entry == 4 else b"")
    return out + bytes(2 * row)


def palimg_files():
    yield "act_768", palette(20)
    yield "act_counted", palette(21) + be32(0x0010FFFF)
    yield "act_count_zero", palette(22) + be32(0x0000FFFF)
    yield "bmp_8", bitmap(8)
    yield "bmp_4", bitmap(4)
    yield "bmp_1_old", bitmap(1, 12)
    yield "bmp_8_v5_used_20", bitmap(8, 124, 20, 20)
    yield "bmp_24", bitmap(24)
    yield "bmp_cut", bitmap(8)[:300]
    yield "png_256", png(3, png_chunk(b"PLTE", palette(23)) + png_chunk(b"IDAT", b"\x78\x9c"))
    text = png_chunk(b"gAMA", be32(45455)) + png_chunk(b"tEXt", b"Comment\0" + b"c" * 200)
    yield "png_16_after_chunks", png(3, text + png_chunk(b"PLTE", palette(24)[:48]))
    yield "png_true_colour", png(2, png_chunk(b"PLTE", palette(25)[:48]))
    yield "png_data_first", png(3, png_chunk(b"IDAT", b"\x78\x9c") + png_chunk(b"PLTE", palette(26)[:48]))
    yield "png_odd_palette", png(3, png_chunk(b"PLTE", palette(27)[:20]))


def strip_png(width, height, bit_depth, colour_type, plte=b"", interlace=0, seed=3):
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    row_bytes = (width * channels * bit_depth + 7) // 8
    rows = b"".join(bytes([y % 5]) + bytes((seed * (x + 3 * y)) % 16 for x in range(row_bytes)) for y in range(height))
    header = png_chunk(b"IHDR", be32(width, height) + bytes([bit_depth, colour_type, 0, 0, interlace]))
    palette_chunk = png_chunk(b"PLTE", plte) if plte else b""
    return (b"\x89PNG\r\n\x1a\n" + header + palette_chunk + png_chunk(b"IDAT", zlib.compress(rows)) +
            png_chunk(b"IEND", b""))


def strip_bmp(width, height, bits, compression=0, pixels=None, masks=b""):
    count = 1 << bits if bits <= 8 else 0
    row = ((width * bits + 31) // 32) * 4
    data = pixels if pixels is not None else bytes((7 * i) % (count or 256) for i in range(row * abs(height)))
    pixels_at = 14 + 40 + len(masks) + count * 4
    out = b"BM" + i32(pixels_at + len(data), 0, pixels_at, 40, width, height)
    out += struct.pack("<HH", 1, bits) + i32(compression, len(data), 2835, 2835, 0, 0) + masks
    out += bytes(4 * count)[: 4 * count]
    return out + data


def stripimg_files():
    """Images of the harness's 7 x 5 strip in every form an import reads, and of other sizes."""
    grey = bytes(17 * (i // 3) for i in range(48))
    yield "png_indexed_8", strip_png(7, 5, 8, 3, grey)
    yield "png_indexed_4", strip_png(7, 5, 4, 3, grey)
    yield "png_indexed_1", strip_png(7, 5, 1, 3, grey[:6])
    yield "png_grey_8", strip_png(7, 5, 8, 0)
    yield "png_grey_alpha", strip_png(7, 5, 8, 4)
    yield "png_rgb_8", strip_png(7, 5, 8, 2)
    yield "png_rgba_8", strip_png(7, 5, 8, 6)
    yield "png_rgb_16", strip_png(7, 5, 16, 2)
    yield "png_interlaced", strip_png(7, 5, 8, 3, grey, interlace=1)
    yield "png_other_size", strip_png(8, 5, 8, 3, grey)
    # A small file whose header announces a picture of 5600 x 5600 pixels.
    yield "png_announces_5600", strip_png(5600, 5600, 8, 3, grey)[:33 + 12 + len(grey)] + png_chunk(b"IDAT", zlib.compress(bytes(64)))
    yield "bmp_8", strip_bmp(7, 5, 8)
    yield "bmp_4", strip_bmp(7, 5, 4)
    yield "bmp_1", strip_bmp(7, 5, 1)
    yield "bmp_24", strip_bmp(7, 5, 24)
    yield "bmp_32", strip_bmp(7, 5, 32)
    yield "bmp_top_down", strip_bmp(7, -5, 8)
    yield "bmp_16_bitfields", strip_bmp(7, 5, 16, 3, masks=struct.pack("<III", 0xF800, 0x07E0, 0x001F))
    yield "bmp_8_rle", strip_bmp(7, 5, 8, 1, pixels=b"\x07\x01\x00\x00" * 5 + b"\x00\x01")
    yield "bmp_other_size", strip_bmp(7, 6, 8)
    yield "bmp_announces_huge", strip_bmp(30000, 30000, 8, 1, pixels=b"\x00\x01")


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


def recipe_files():
    face = '"font": {"family": "DejaVu Sans", "file": "/usr/share/fonts/face.ttf", "face": 0, "size": 12, "bold": false, "italic": true}'
    full = (
        '{\n  "format": "kerravel-recipe",\n  "version": 1,\n  "fonts": [\n'
        '    {"template": "msgfont.sft", "output": "fonts/msgfont.sft", ' + face + ', "codepage": 1251,\n'
        '     "render": "light", "color": 7, "palette": "game.cmp", "includePalette": true,\n'
        '     "fitting": {"metricHeight": true, "fitCells": false, "missingBox": true},\n'
        '     "ink": {"threshold": 100, "ramp": {"first": 200, "last": 207}, "outline": {"index": 3, "connected": 8},\n'
        '             "shadow": {"index": 4, "dx": 1, "dy": -1}},\n'
        '     "substitute": true, "strict": false,\n'
        '     "touchUps": [{"code": 65, "cell": [8, 12], "pixels": "0102"}],\n'
        '     "metrics": [{"code": 66, "cell": [8, 12], "width": 9, "shift": -1}]},\n'
        '    {"template": 0, "codepage": "iso8859-5", "render": "mono"}\n  ]\n}\n'
    )
    yield "full", full.encode()
    yield "bom", b"\xef\xbb\xbf" + full.encode()
    yield "short", b'{"format": "kerravel-recipe", "fonts": [{"template": 5}]}'
    yield "outside", b'{"format": "kerravel-recipe", "fonts": [{"template": 5, "output": "../x.sft"}, {"template": 1, "output": "/etc/x"}]}'
    yield "zero", b'{"format": "kerravel-recipe", "fonts": [{"template": 5, "output": "a\\u0000.sft"}]}'
    yield "alike", b'{"format": "kerravel-recipe", "fonts": [{"template": 5, "output": "a.sft"}, {"template": 6, "output": "./a.sft"}]}'
    yield "twice", b'{"format": "kerravel-recipe", "format": "kerravel-recipe", "fonts": []}'
    yield "escapes", '{"format": "kerravel-recipe", "fonts": [{"template": 5, "font": {"family": "\\ud83d\\ude00 \\u00e9 \xe9\xff\\/\\b"}}]}'.encode("latin-1")
    yield "deep", b"[" * 70 + b"]" * 70
    yield "numbers", b'[0, -0, 1e308, -1.5e-300, 12345678901234567890, 0.1, 1E+2]'
    yield "broken", full[: len(full) // 2].encode()


KINDS = {
    "sft": sft_fonts,
    "bm": bm_files,
    "cmp": cmp_files,
    "pal": pal_files,
    "gpl": gpl_files,
    "palimg": palimg_files,
    "stripimg": stripimg_files,
    "settings": ini_files,
    "recipe": recipe_files,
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

#!/usr/bin/python3
"""The glyph-strip job as a modder would script it with Pillow:
    compare_pillow.py FONT POINTS CODES OUT [REPEAT]
CODES is a file of character codes (decimal, Latin-1). Each character is measured, drawn at its
offset without smoothing, the strip thresholded, and the offsets, widths and pixels written to OUT.
With REPEAT the job runs that many times after the font is loaded and the median time of one job
is printed as "inprocess_ms=..."."""
import statistics
import struct
import sys
import time

from PIL import Image, ImageDraw, ImageFont


def run_job(font, chars, out_path):
    widths = [round(font.getlength(c)) for c in chars]
    offsets = []
    x = 0
    for w in widths:
        offsets.append(x)
        x += w
    ascent, descent = font.getmetrics()
    strip = Image.new("L", (max(x, 1), ascent + descent), 0)
    draw = ImageDraw.Draw(strip)
    draw.fontmode = "1"
    for c, offset in zip(chars, offsets):
        draw.text((offset, 0), c, font=font, fill=255)
    strip = strip.point(lambda v: 255 if v else 0)
    with open(out_path, "wb") as out:
        for offset, w in zip(offsets, widths):
            out.write(struct.pack("<ii", offset, w))
        out.write(struct.pack("<ii", x, ascent + descent))
        out.write(strip.tobytes())


def main():
    if len(sys.argv) not in (5, 6):
        sys.exit("usage: compare_pillow.py FONT POINTS CODES OUT [REPEAT]")
    font_path, points, codes_path, out_path = sys.argv[1:5]
    repeat = int(sys.argv[5]) if len(sys.argv) == 6 else 0
    with open(codes_path) as codes:
        chars = [chr(int(code)) for code in codes.read().split()]
    # Pillow sizes fonts in pixels; 96 dots per inch, as the other programs use.
    font = ImageFont.truetype(font_path, round(float(points) * 96 / 72))
    if repeat <= 0:
        run_job(font, chars, out_path)
        return
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        run_job(font, chars, out_path)
        times.append((time.perf_counter() - start) * 1e3)
    print(f"inprocess_ms={statistics.median(times):.4f}")


if __name__ == "__main__":
    main()

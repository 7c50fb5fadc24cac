/* The glyph-strip job done as directly as FreeType allows, the practical limit of the job:
 *   compare_freetype FONT POINTS CODES OUT [REPEAT]
 * CODES is a file of character codes (decimal, Latin-1). Every glyph is rendered in mono at 96 dpi
 * and copied at the sum of the rounded advances before it; set bits become byte 255, the rest 0;
 * OUT gets the offsets and widths (int32 pairs), the strip's width and height and its pixels.
 * With REPEAT the job runs that many times after the face is opened and the median time of one
 * job is printed as "inprocess_ms=...". */
#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { kMaxCodes = 1024 };

static double nowMs(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static int compareDoubles(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

static int runJob(FT_Face face, const unsigned* codes, int count, const char* outPath) {
    int32_t offsets[kMaxCodes], widths[kMaxCodes];
    int32_t x = 0;
    for (int i = 0; i < count; ++i) {
        if (FT_Load_Char(face, codes[i], FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO)) return 1;
        offsets[i] = x;
        widths[i] = (int32_t)((face->glyph->advance.x + 32) >> 6);
        x += widths[i];
    }
    const int32_t width = x;
    const long ascent = (face->size->metrics.ascender + 63) >> 6;
    const int32_t height = (int32_t)(ascent + ((-face->size->metrics.descender + 63) >> 6));
    uint8_t* strip = calloc((size_t)width * (size_t)height + 1, 1);
    if (!strip) return 1;
    for (int i = 0; i < count; ++i) {
        if (FT_Load_Char(face, codes[i], FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME)) return 1;
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap* b = &g->bitmap;
        for (unsigned row = 0; row < b->rows; ++row) {
            const long y = ascent - g->bitmap_top + (long)row;
            if (y < 0 || y >= height) continue;
            const uint8_t* src = b->buffer + (long)row * b->pitch;
            for (unsigned col = 0; col < b->width; ++col) {
                const long px = offsets[i] + g->bitmap_left + (long)col;
                if (px < 0 || px >= width) continue;
                if (src[col >> 3] & (0x80 >> (col & 7))) strip[y * width + px] = 255;
            }
        }
    }
    FILE* out = fopen(outPath, "wb");
    if (!out) return 1;
    for (int i = 0; i < count; ++i) {
        fwrite(&offsets[i], 4, 1, out);
        fwrite(&widths[i], 4, 1, out);
    }
    fwrite(&width, 4, 1, out);
    fwrite(&height, 4, 1, out);
    fwrite(strip, 1, (size_t)width * (size_t)height, out);
    free(strip);
    return fclose(out) != 0;
}

int main(int argc, char** argv) {
    if (argc < 5 || argc > 6) {
        fprintf(stderr, "usage: compare_freetype FONT POINTS CODES OUT [REPEAT]\n");
        return 2;
    }
    const double points = atof(argv[2]);
    const int repeat = argc == 6 ? atoi(argv[5]) : 0;
    unsigned codes[kMaxCodes];
    int count = 0;
    FILE* in = fopen(argv[3], "r");
    if (!in) return 1;
    while (count < kMaxCodes && fscanf(in, "%u", &codes[count]) == 1) ++count;
    fclose(in);

    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face) ||
        FT_Set_Char_Size(face, 0, (FT_F26Dot6)(points * 64 + 0.5), 96, 96)) {
        fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    if (repeat <= 0) {
        if (runJob(face, codes, count, argv[4])) return 1;
    } else {
        double* times = malloc(sizeof(double) * (size_t)repeat);
        for (int r = 0; r < repeat; ++r) {
            const double start = nowMs();
            if (runJob(face, codes, count, argv[4])) return 1;
            times[r] = nowMs() - start;
        }
        qsort(times, (size_t)repeat, sizeof(double), compareDoubles);
        printf("inprocess_ms=%.4f\n", times[repeat / 2]);
        free(times);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}

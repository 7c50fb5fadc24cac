#pragma once
// Settings values for the tests of the settings stores, the fake one of core and QSettings.

#include <gtest/gtest.h>

#include <string>

#include "kerravel_registry.h"

namespace kerravel::testing {

// Every value set, most to text that a store must escape or keep exactly as it is.
inline TSettings SampleSettings() {
    TSettings s;
    s.FormLeft = -16;
    s.FormTop = 2147483647;
    s.FormWidth = 640;
    s.FormHeight = 480;
    s.FormMaximized = true;
    s.FontName = "  Deja Vu, Sans = Mono  ";
    s.FontSize = 12;
    s.FontBold = true;
    s.FontItalic = false;
    s.LastOpenFont = "";
    s.LastOpenPalette = "/home/ü ser/pal, ettes";
    s.LastSaveFont = "C:\\Games\\Fonts";
    s.LastExportBitmap = "@at=equals;semi\"quote\"#hash";
    s.RecentFiles = {"/a b/c.sft", "", "\xE6\x97\xA5\xE6\x9C\xAC.pal", "x\\y.cmp", "[section]"};
    s.Zoom = 8;
    s.CellGrid = true;
    s.SampleText = true;
    s.SampleBackground = 17;
    s.RenderMode = "supersampled";
    s.Threshold = 77;
    s.Ramp = true;
    s.RampFirst = 207;
    s.RampLast = 200;
    s.Outline = true;
    s.OutlineIndex = 7;
    s.Outline8 = true;
    s.Shadow = true;
    s.ShadowIndex = 5;
    s.ShadowDx = -3;
    s.ShadowDy = 2;
    s.MetricHeight = true;
    s.FitCells = true;
    s.MissingBox = true;
    s.LastRecipe = "/home/me/game recipes";
    return s;
}

// Value by value, so a failure names the value.
inline void ExpectSameSettings(const TSettings& a, const TSettings& b) {
    EXPECT_EQ(a.FormLeft, b.FormLeft);
    EXPECT_EQ(a.FormTop, b.FormTop);
    EXPECT_EQ(a.FormWidth, b.FormWidth);
    EXPECT_EQ(a.FormHeight, b.FormHeight);
    EXPECT_EQ(a.FormMaximized, b.FormMaximized);
    EXPECT_EQ(a.FontName, b.FontName);
    EXPECT_EQ(a.FontSize, b.FontSize);
    EXPECT_EQ(a.FontBold, b.FontBold);
    EXPECT_EQ(a.FontItalic, b.FontItalic);
    EXPECT_EQ(a.LastOpenFont, b.LastOpenFont);
    EXPECT_EQ(a.LastOpenPalette, b.LastOpenPalette);
    EXPECT_EQ(a.LastSaveFont, b.LastSaveFont);
    EXPECT_EQ(a.LastExportBitmap, b.LastExportBitmap);
    EXPECT_EQ(a.RecentFiles, b.RecentFiles);
    EXPECT_EQ(a.Zoom, b.Zoom);
    EXPECT_EQ(a.CellGrid, b.CellGrid);
    EXPECT_EQ(a.SampleText, b.SampleText);
    EXPECT_EQ(a.SampleBackground, b.SampleBackground);
    EXPECT_EQ(a.RenderMode, b.RenderMode);
    EXPECT_EQ(a.Threshold, b.Threshold);
    EXPECT_EQ(a.Ramp, b.Ramp);
    EXPECT_EQ(a.RampFirst, b.RampFirst);
    EXPECT_EQ(a.RampLast, b.RampLast);
    EXPECT_EQ(a.Outline, b.Outline);
    EXPECT_EQ(a.OutlineIndex, b.OutlineIndex);
    EXPECT_EQ(a.Outline8, b.Outline8);
    EXPECT_EQ(a.Shadow, b.Shadow);
    EXPECT_EQ(a.ShadowIndex, b.ShadowIndex);
    EXPECT_EQ(a.ShadowDx, b.ShadowDx);
    EXPECT_EQ(a.ShadowDy, b.ShadowDy);
    EXPECT_EQ(a.MetricHeight, b.MetricHeight);
    EXPECT_EQ(a.FitCells, b.FitCells);
    EXPECT_EQ(a.MissingBox, b.MissingBox);
    EXPECT_EQ(a.LastRecipe, b.LastRecipe);
}

// What a first run stores, and the smallest size the window starts at.
static_assert(kDesignFormWidth == 329 && kDesignFormHeight == 258);

inline void ExpectDefaultSettings(const TSettings& s) {
    TSettings d;
    d.FormLeft = 0;
    d.FormTop = 0;
    d.FormWidth = kDesignFormWidth;
    d.FormHeight = kDesignFormHeight;
    d.FormMaximized = false;
    d.FontName = "MS Sans Serif";
    d.FontSize = 8;
    d.FontBold = false;
    d.FontItalic = false;
    d.RecentFiles = {"", "", "", "", ""};
    // The workbench starts as the described window: actual size, no grid, no sample line.
    d.Zoom = 1;
    d.CellGrid = false;
    d.SampleText = false;
    d.SampleBackground = 0;
    // Glyphs are drawn as the described window draws them: Qt, any trace is ink, no effects.
    d.RenderMode = "qt";
    d.Threshold = 0;
    d.Ramp = false;
    d.RampFirst = 0;
    d.RampLast = 0;
    d.Outline = false;
    d.OutlineIndex = 0;
    d.Outline8 = false;
    d.Shadow = false;
    d.ShadowIndex = 0;
    d.ShadowDx = 1;
    d.ShadowDy = 1;
    d.MetricHeight = false;
    d.FitCells = false;
    d.MissingBox = false;
    d.LastRecipe = "";
    ExpectSameSettings(s, d);
}

}  // namespace kerravel::testing

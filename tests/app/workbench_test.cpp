// The workbench in the main window, offscreen: the zoomed strip grabbed and compared block by
// block, the grid at the recorded offsets, the readout, the sample line, Save, the shortcuts, and
// the window's frame and title.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>

#include <filesystem>
#include <memory>
#include <set>

#include "kerravel_fakes_qt.h"
#include "kerravel_forms.h"
#include "kerravel_glyph_view.h"
#include "kerravel_main.h"
#include "kerravel_palette.h"
#include "kerravel_palette_image.h"
#include "font_tools_qt.h"

namespace kerravel {
namespace {

using testing::PathIn;
using testing::TRecordingDesktop;
using testing::TScriptedDialogs;
using testing::TestFontFamily;

// Five capitals of widths 3, 4, 2, 5, 3 side by side, six rows: ink in rows 0..3 in palette
// entries 1..10 (greens and reds, neither black nor white), rows 4 and 5 the transparent ground.
constexpr std::int32_t kWidths[] = {3, 4, 2, 5, 3};
// Sum of the five widths, 3 + 4 + 2 + 5 + 3. The cells start at columns 0, 3, 7, 9 and 14, and
// most of the expected positions in the tests are worked out from these numbers, so a changed
// width shifts them all.
constexpr std::int32_t kStripWidth = 17;
constexpr std::int32_t kStripHeight = 6;

// Ink is never 0, because 1 is added after the remainder, so ink and ground can't be confused. A
// step right changes the value by 3 modulo 10 and a step down by 1, so a picture that is off by
// one pixel gives a different entry. For example (8, 2) is 1 + 26 % 10 = 7. The pattern comes
// round again after 10 columns, so a shift by exactly 10 would go unnoticed.
std::uint8_t stripPixel(std::int32_t x, std::int32_t y) {
    return y < 4 ? static_cast<std::uint8_t>(1 + (x * 3 + y) % 10) : 0;
}

// `repeats` times the five cells, as A to E, F to J and so on, with the header's gap, space advance
// and default character.
void writeStripFont(const std::string& path, std::int32_t repeats = 1, std::int32_t gap = 0, std::int32_t space = 0,
                    std::int32_t defaultCode = 0) {
    TSFTFile font;
    font.Header.SetHeaderParam1(gap);
    font.Header.SetHeaderParam2(space);
    font.Header.SetHeaderParam3(defaultCode);
    font.AddCharTable(65, 65 + 5 * repeats - 1);
    std::int32_t offset = 0;
    for (std::int32_t i = 0; i < 5 * repeats; ++i) {
        font.Tables.Get(0).Defs.Get(i) = TSFTCharDef{offset, kWidths[i % 5]};
        offset += kWidths[i % 5];
    }
    TBMImage strip;
    strip.Width = kStripWidth * repeats;
    strip.Height = kStripHeight;
    for (std::int32_t y = 0; y < kStripHeight; ++y) {
        for (std::int32_t x = 0; x < strip.Width; ++x) {
            strip.Pixels.push_back(stripPixel(x, y));
        }
    }
    font.Images.Add(std::move(strip));
    font.SaveToFile(path);
}

QColor paletteColour(std::int32_t index) {
    const TPalette& palette = DefaultPalette();
    const auto at = 3 * static_cast<std::size_t>(index);
    return QColor(palette[at], palette[at + 1], palette[at + 2]);
}

// Runs the real main window against scripted dialogs and a recording desktop. A test adjusts the
// settings, calls create, queues the answers a dialog will need, triggers actions by object name,
// and then looks at the document, the grabbed pixels, the settings and the dialog log. Answers
// have to be queued before the trigger, since the dialog is asked while the trigger runs.
class WorkbenchTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so no test runs without a usable
    // directory. The form size is fixed because many tests depend on how much of the strip is in
    // view; those that need another size or zoom override it before create.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        settings.FontName = TestFontFamily();
        settings.FontSize = 12;
        settings.FormWidth = 640;
        settings.FormHeight = 480;
    }

    // The form is built from the settings as they stand, so a test that starts from particular
    // ones sets them first. The events are processed after show so that layout has run and the
    // widgets have their real sizes before anything is measured or grabbed.
    TKerravelForm& create() {
        form = std::make_unique<TKerravelForm>(settings, dialogs, fonts, desktop, QSize(1024, 768));
        form->show();
        QCoreApplication::processEvents();
        return *form;
    }
    // Goes through the Open command like a user would, with the file name queued first. The log is
    // cleared at the end, so later checks of it see only what the test itself caused. If the
    // current document has unsaved changes, the caller must also queue a confirm answer
    // beforehand.
    void openStrip(std::int32_t repeats = 1) {
        writeStripFont(path("strip.sft"), repeats);
        dialogs.FileAnswers.push_back(path("strip.sft"));
        trigger("Open1");
        dialogs.Log.clear();
    }
    // Looks the object up by its object name among the form's descendants; the type defaults to
    // QAction because menu commands are looked up most. A missing object is reported without
    // ending the test and null is returned, so code that uses the result directly will crash after
    // the report.
    template <typename T = QAction>
    T* find(const char* name) {
        T* found = form->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Runs the command synchronously: when this returns, any dialog has been answered from the
    // script and the effects can be checked.
    void trigger(const char* name) {
        if (QAction* action = find(name)) {
            action->trigger();
        }
    }
    TGlyphView* view() { return find<TGlyphView>("FontImage"); }
    // Pending layout and scroll events are handled first, otherwise the grab could show the state
    // before the last command. Coordinates in the image are those of the visible view, so after
    // scrolling x = 0 is not picture column 0.
    QImage grabView() {
        QCoreApplication::processEvents();
        return view()->grab().toImage();
    }
    // Starts from 1x so the result doesn't depend on the zoom before; zoomTo(3) resets and then
    // steps in twice. The ASSERT only leaves this helper, and the calling test continues after a
    // mismatch.
    void zoomTo(int zoom) {
        trigger("ActualSize1");
        for (int z = 1; z < zoom; ++z) {
            trigger("ZoomIn1");
        }
        ASSERT_EQ(form->Zoom(), zoom);
    }
    // A move with no button held, which is hovering and not dragging. sendEvent delivers it at
    // once, so the readout or cursor can be checked on the next line.
    void moveOver(QWidget* widget, QPoint at) {
        QMouseEvent event(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    }
    // Sends the press alone, without a release. That is enough for the selection tests, because
    // the selection changes on the press.
    void press(QWidget* widget, QPoint at) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    }
    // A button going down, the pointer moving with it held, or the button coming up.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button) {
        // Qt keeps two things apart: the button that caused the event and the buttons held after
        // it. With the left button that makes a press (Left, Left), a move (None, Left) and a
        // release (Left, None). A move that named a button, or a release that still held one,
        // would be an event no real mouse sends.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(at), view()->mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(view(), &event);
    }
    // A drag at zoom `zoom` through the centres of these strip pixels.
    void drag(int zoom, const std::vector<QPoint>& pixels, Qt::MouseButton button) {
        // Aiming at the centre keeps the point clear of pixel boundaries: at zoom 4, pixel (2, 4)
        // becomes (10, 18). At zoom 1 the added half is 0 and the point is the pixel itself. The
        // list must not be empty, since its front is pressed and its back released; with a single
        // pixel no move is sent and the drag is a plain click.
        auto centre = [zoom](QPoint p) { return QPoint(p.x() * zoom + zoom / 2, p.y() * zoom + zoom / 2); };
        mouse(QEvent::MouseButtonPress, centre(pixels.front()), button);
        for (std::size_t i = 1; i < pixels.size(); ++i) {
            mouse(QEvent::MouseMove, centre(pixels[i]), button);
        }
        mouse(QEvent::MouseButtonRelease, centre(pixels.back()), button);
    }
    // Reads the document and not the screen, and fetches the image again at each call, so it shows
    // the state after the latest edit or undo. It takes one byte per pixel and does no bounds
    // check, so it suits the 8-bit strips only; the 16-bit test reads through PixelValue.
    [[nodiscard]] std::uint8_t stripAt(std::int32_t x, std::int32_t y) {
        const TBMImageView strip = form->Editor().CurrentSFT()->Images.Get(0);
        return strip.Pixels[static_cast<std::size_t>(y * strip.Width + x)];
    }
    std::string path(const std::string& name) const { return PathIn(dir, name); }

    QTemporaryDir dir;
    TSettings settings;
    TScriptedDialogs dialogs;
    TRecordingDesktop desktop;
    TQtFontTools fonts;
    // Declared last so that it is destroyed first: the form was given the settings, dialogs, fonts
    // and desktop above and must not outlive them. The temporary directory, declared first, goes
    // last.
    std::unique_ptr<TKerravelForm> form;
};

// ---- zoom ------------------------------------------------------------------------------------

TEST_F(WorkbenchTest, EveryZoomShowsEachPixelAsOneUniformBlock) {
    create();
    openStrip();
    // Odd and even factors both matter, as does 1, where the five sample points below fall on the
    // same screen pixel.
    for (const int zoom : {1, 2, 3, 8, 16}) {
        zoomTo(zoom);
        const QImage shown = grabView();
        // Only pixels wholly inside the view are compared. At 16x the strip needs 17 * 16 = 272 by
        // 96 screen pixels, and rounding down drops a block that the view's edge would cut.
        const int columns = std::min<int>(kStripWidth, shown.width() / zoom);
        const int rows = std::min<int>(kStripHeight, shown.height() / zoom);
        ASSERT_GT(columns, 0);
        ASSERT_GT(rows, 0);
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < columns; ++x) {
                const QColor expected = paletteColour(stripPixel(x, y));
                // The four corners and the middle of a block. A scaler that rounds wrongly goes
                // wrong at the corners first: at zoom 3, pixel (2, 0) must fill x = 6 to 8, and x
                // = 9 must already show pixel 3.
                for (const QPoint corner : {QPoint(0, 0), QPoint(zoom - 1, 0), QPoint(0, zoom - 1), QPoint(zoom - 1, zoom - 1),
                                            QPoint(zoom / 2, zoom / 2)}) {
                    ASSERT_EQ(shown.pixelColor(QPoint(x * zoom, y * zoom) + corner), expected)
                        << "zoom " << zoom << ", pixel " << x << "," << y;
                }
            }
        }
        // The content size is the zoomed picture, whatever the view's own size: 136 by 48 at zoom
        // 8.
        EXPECT_EQ(view()->ContentSize(), QSize(kStripWidth * zoom, kStripHeight * zoom));
        EXPECT_EQ(settings.Zoom, zoom);
    }
}

// Paints into images of our own through PaintTo, so ratios can be tried that the offscreen screen
// doesn't have. Two things are checked: no colour appears that isn't in the picture or its
// surround, and at whole ratios the blocks sit exactly where they should.
TEST_F(WorkbenchTest, AtAnyDevicePixelRatioAScreenPixelShowsOneImagePixel) {
    create();
    openStrip();
    zoomTo(3);
    std::set<QRgb> used;
    for (std::int32_t y = 0; y < kStripHeight; ++y) {
        for (std::int32_t x = 0; x < kStripWidth; ++x) {
            used.insert(paletteColour(stripPixel(x, y)).rgb());
        }
    }
    // The surround beyond the strip is painted in this colour. The painted area is 5 logical
    // pixels larger than the strip both ways, so the colour has to be among the allowed ones.
    used.insert(view()->palette().button().color().rgb());
    for (const double ratio : {1.0, 1.5, 2.0, 3.0}) {
        const QSize logical(kStripWidth * 3 + 5, kStripHeight * 3 + 5);
        QImage device(logical * ratio, QImage::Format_RGB32);
        device.setDevicePixelRatio(ratio);
        QPainter painter(&device);
        view()->PaintTo(painter, QRect(QPoint(0, 0), logical), ratio);
        painter.end();
        // No colour between two pixels' colours, so no smoothing.
        for (int y = 0; y < device.height(); ++y) {
            for (int x = 0; x < device.width(); ++x) {
                ASSERT_TRUE(used.count(device.pixel(x, y)) == 1) << "ratio " << ratio << " at " << x << "," << y;
            }
        }
        // At a whole ratio each image pixel is a block of 3 x ratio device pixels.
        const int block = static_cast<int>(3 * ratio);
        // Skips the exact positions at 1.5, where 4.5 device pixels were cut to 4 and blocks can't
        // all be equal. The other ratios give 3, 6 and 9.
        if (block == 3 * ratio) {
            for (std::int32_t y = 0; y < kStripHeight; ++y) {
                for (std::int32_t x = 0; x < kStripWidth; ++x) {
                    const QRgb expected = paletteColour(stripPixel(x, y)).rgb();
                    for (int d = 0; d < block; ++d) {
                        // With the line below, walks both diagonals of the block. Together they
                        // touch each of its rows and columns, so a block that is too narrow, too
                        // low or displaced by one device pixel is caught with 2 x block samples
                        // instead of block x block.
                        ASSERT_EQ(device.pixel(x * block + d, y * block + d), expected) << ratio;
                        ASSERT_EQ(device.pixel(x * block + block - 1 - d, y * block + d), expected) << ratio;
                    }
                }
            }
        }
    }
}

TEST_F(WorkbenchTest, ZoomStepsStopAtTheLimitsAndTheWheelZoomsAtThePointer) {
    // Out of range on purpose: the form has to bring it down to 16, the highest zoom, when it
    // starts.
    settings.Zoom = 40;  // a damaged store
    create();
    EXPECT_EQ(form->Zoom(), 16);
    EXPECT_FALSE(find("ZoomIn1")->isEnabled());
    // Triggered although disabled, so that the limit is checked on the zoom value as well as on
    // the action's state.
    trigger("ZoomIn1");
    EXPECT_EQ(form->Zoom(), 16);
    trigger("ActualSize1");
    EXPECT_FALSE(find("ZoomOut1")->isEnabled());
    trigger("ZoomOut1");
    EXPECT_EQ(form->Zoom(), 1);

    // Four repeats give 68 columns, 1088 screen pixels at 16x. That is wider than the 640 pixel
    // form, so the horizontal bar used further down has a range to move in.
    openStrip(4);
    zoomTo(2);
    // Sent to the viewport, where a wheel over the strip arrives: Qt passes only the window
    // system's own wheel events on from the strip to its parents.
    QWidget* viewport = find<QScrollArea>("ScrollBox1")->viewport();
    auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at(10, 5);
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &event);
    };
    // Qt reports 120 for one notch of an ordinary wheel, and one notch is one zoom step.
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(form->Zoom(), 3);
    // Fine-stepping wheels and touchpads send parts of a notch. The parts must be added up: two of
    // 60 make one step, from 3 to 4, and neither may be dropped or counted as a whole one.
    wheel(60, Qt::ControlModifier);
    wheel(60, Qt::ControlModifier);
    EXPECT_EQ(form->Zoom(), 4);
    // Three notches in a single event count as three steps, from 4 down to 1.
    wheel(-360, Qt::ControlModifier);
    EXPECT_EQ(form->Zoom(), 1);
    zoomTo(16);
    QScrollBar* bar = find<QScrollArea>("ScrollBox1")->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // A vertical wheel movement has to become horizontal scrolling here; a negative delta moves
    // towards the end of the strip.
    wheel(-120, Qt::NoModifier);
    EXPECT_EQ(form->Zoom(), 16) << "without Ctrl the wheel scrolls";
    EXPECT_GT(bar->value(), 0) << "along the strip, one screen high";
    EXPECT_TRUE(dialogs.Log.empty());
}

TEST_F(WorkbenchTest, ZoomingKeepsThePixelUnderTheAnchorAndScrollsAlongTheStrip) {
    // A narrow form, so that the 68 columns overflow the view well before 16x and there is
    // something to scroll.
    settings.FormWidth = 400;
    create();
    openStrip(4);
    zoomTo(16);
    QScrollBar* bar = find<QScrollArea>("ScrollBox1")->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(100);
    const QImage shown = grabView();
    // 100 screen pixels in at 16x: picture column 6 begins 4 pixels before the view's edge.
    EXPECT_EQ(view()->PictureX(0), 6);
    EXPECT_EQ(shown.pixelColor(0, 0), paletteColour(stripPixel(6, 0)));
    // Column 7 begins at 7 * 16 = 112 in the picture, which is 112 - 100 = 12 in the view. It is
    // the first screen pixel of that column, so a scroll offset wrong by one would show column 6.
    EXPECT_EQ(shown.pixelColor(12, 0), paletteColour(stripPixel(7, 0)));
    // The command has no pointer position, so the view's middle is the anchor. The column there is
    // noted before stepping out to 15x and must be the same afterwards, which means the scroll
    // position is recalculated with the zoom.
    const std::int64_t centre = view()->PictureX(view()->width() / 2);
    trigger("ZoomOut1");
    EXPECT_EQ(view()->PictureX(view()->width() / 2), centre);
}

// ---- grid, readout and selection ---------------------------------------------------------------

TEST_F(WorkbenchTest, TheGridMarksEveryRecordedCellEdgeAndTheBaseline) {
    create();
    openStrip();
    zoomTo(8);
    QImage shown = grabView();
    // The state to compare with: column 3 begins at x = 24 and shows its own entry, 1 + 9 % 10 =
    // 10, until the grid is switched on.
    EXPECT_EQ(shown.pixelColor(3 * 8, 0), paletteColour(stripPixel(3, 0))) << "no grid yet";
    trigger("CellGrid1");
    EXPECT_TRUE(settings.CellGrid);
    shown = grabView();
    // An edge may use either of the two colours; which pixel gets which is left open here.
    auto gridColour = [](QColor c) { return c == TGlyphView::kEdgeDark || c == TGlyphView::kEdgeLight; };
    // The running sums of the widths. The last one, 17, is the right edge of E and lies just past
    // the picture, at x = 136.
    const std::int32_t edges[] = {0, 3, 7, 9, 14, 17};
    for (const std::int32_t edge : edges) {
        const int x = edge * 8;
        if (x >= shown.width()) {
            continue;
        }
        for (int y = 0; y < kStripHeight * 8; ++y) {
            const QColor c = shown.pixelColor(x, y);
            // The baseline crosses the edges at y = 32, the first screen row of picture row 4. Its
            // colour is accepted there too, and in no other row.
            ASSERT_TRUE(gridColour(c) || (y == 4 * 8 && c == TGlyphView::kBaseDark)) << "edge " << edge << ", row " << y;
        }
        // The edge at 17 has no picture column to its right, so there is no glyph pixel to
        // compare.
        if (edge < kStripWidth) {
            // The columns beside an edge keep the glyph's pixels.
            EXPECT_EQ(shown.pixelColor(x + 1, 0), paletteColour(stripPixel(edge, 0)));
        }
    }
    // Between the edges: the picture, except on the baseline under row 3.
    for (int x = 1; x < 3 * 8; ++x) {
        EXPECT_EQ(shown.pixelColor(x, 3 * 8 + 4), paletteColour(stripPixel(x / 8, 3))) << x;
        // Between the edges the baseline takes the top screen row of picture row 4, y = 32, while
        // y = 28 above it, the middle of row 3, stays picture.
        const QColor base = shown.pixelColor(x, 4 * 8);
        EXPECT_TRUE(base == TGlyphView::kBaseDark || base == TGlyphView::kEdgeLight) << "baseline at " << x;
    }
    trigger("CellGrid1");
    EXPECT_FALSE(settings.CellGrid);
    EXPECT_EQ(grabView().pixelColor(3 * 8, 0), paletteColour(stripPixel(3, 0)));
}

TEST_F(WorkbenchTest, HoveringNamesTheCharacterAndThePixel) {
    create();
    openStrip();
    zoomTo(8);
    // The readout is a field of its own beside the message area, empty while the pointer is away.
    auto* hover = find<QLabel>("SBarHover");
    EXPECT_EQ(hover->text(), "");
    // Column 8 row 2 lies in the third cell, C (offset 7, width 2): palette entry 1 + (24 + 2) % 10 = 7.
    moveOver(view(), QPoint(8 * 8 + 3, 2 * 8 + 5));
    const QColor seven = paletteColour(7);
    const QString overC = QString("67 C, X offset 7, width 2 | pixel 8, 2: index 7 (%1, %2, %3)")
                              .arg(seven.red())
                              .arg(seven.green())
                              .arg(seven.blue());
    EXPECT_EQ(hover->text(), overC);
    EXPECT_EQ(hover->toolTip(), overC) << "whole on the pointer, however narrow the field";
    EXPECT_FALSE(find<QLabel>("SBarReport")->isHidden()) << "the readout takes nothing's place";
    // Past the strip's end there is nothing to read.
    moveOver(view(), QPoint(kStripWidth * 8 + 2, 3));
    EXPECT_EQ(hover->text(), "");
    moveOver(view(), QPoint(1, 1));
    EXPECT_TRUE(hover->text().startsWith("65 A, X offset 0, width 3 | pixel 0, 0: index 1 "));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(view(), &leave);
    EXPECT_EQ(hover->text(), "");
    // A new picture makes an old readout stale: it goes.
    moveOver(view(), QPoint(1, 1));
    trigger("ZoomOut1");
    openStrip();
    EXPECT_EQ(hover->text(), "");
}

// One message area that each command clears; the font and zoom in fields of their own.
TEST_F(WorkbenchTest, TheStatusBarHasOneMessageAreaAndFieldsForTheFontAndZoom) {
    create();
    openStrip();
    auto* notice = find<QLabel>("SBarNotice");
    auto* report = find<QLabel>("SBarReport");
    trigger("IncludePalette1");
    EXPECT_FALSE(notice->isHidden());
    EXPECT_TRUE(report->isHidden()) << "never two messages side by side";
    trigger("ZoomIn1");
    EXPECT_TRUE(notice->isHidden()) << "a new command clears the last one's message";
    EXPECT_EQ(notice->text(), "");
    EXPECT_FALSE(report->isHidden());
    EXPECT_EQ(find<QLabel>("SBarZoom")->text(), QString("Zoom %1x").arg(form->Zoom()));
    trigger("ActualSize1");
    EXPECT_EQ(find<QLabel>("SBarZoom")->text(), "Zoom 1x");
    // A message longer than the window is cut on the screen, whole in the text and tooltip.
    form->resize(400, 300);
    form->show();
    dialogs.FileAnswers.push_back(path(std::string(200, 'n') + ".sft"));
    trigger("SaveAs1");
    ASSERT_FALSE(notice->isHidden());
    EXPECT_LE(form->width(), 400);
    EXPECT_EQ(notice->toolTip(), notice->text());
    EXPECT_GT(notice->fontMetrics().horizontalAdvance(notice->text()), notice->width());
}

TEST_F(WorkbenchTest, AClickSelectsTheCharacterWhichTheInformationDialogIsOpenedOn) {
    create();
    openStrip();
    zoomTo(4);
    // x = 41 is in column 10, and D covers columns 9 to 13. The result {0, 3} is the first table
    // and the fourth character, counted from 0.
    press(view(), QPoint(10 * 4 + 1, 4));  // column 10: D
    EXPECT_EQ(form->Editor().SelectedChar(), (TCharRef{0, 3}));
    const QImage shown = grabView();
    // The frame lies inside the cell: its left side is the first screen pixel of column 9, x = 36,
    // and its right side the last one of column 13, x = 55. The later check at x = 46 shows that
    // the glyph inside stays uncovered.
    EXPECT_EQ(shown.pixelColor(9 * 4, 8), TGlyphView::kSelection) << "the frame's left side";
    EXPECT_EQ(shown.pixelColor(14 * 4 - 1, 8), TGlyphView::kSelection) << "the frame's right side";
    EXPECT_EQ(shown.pixelColor(11 * 4 + 2, 8), paletteColour(stripPixel(11, 2)));

    // The scripted dialog hands this selection back when it closes. So the selection travels both
    // ways: the clicked {0, 3} is offered to the dialog, and its answer {0, 1} becomes the
    // selection in the editor and in the view.
    dialogs.InfoSelections.push_back({0, 1});
    trigger("Information1");
    ASSERT_EQ(dialogs.InfoSelectionsOffered.size(), 1U);
    EXPECT_EQ(dialogs.InfoSelectionsOffered[0], (TCharRef{0, 3}));
    EXPECT_EQ(form->Editor().SelectedChar(), (TCharRef{0, 1}));
    EXPECT_EQ(view()->SelectedCell(), 1);
    press(view(), QPoint(kStripWidth * 4 + 3, 4));  // past the strip: nothing selected
    EXPECT_FALSE(form->Editor().SelectedChar().Valid());
    EXPECT_EQ(view()->SelectedCell(), -1);
}

// ---- the sample line -------------------------------------------------------------------------

TEST_F(WorkbenchTest, TheSampleLineIsComposedFromTheStripsSlices) {
    create();
    openStrip();
    auto* panel = find<QWidget>("SamplePanel");
    EXPECT_TRUE(panel->isHidden());
    trigger("SampleText1");
    EXPECT_TRUE(settings.SampleText);
    EXPECT_FALSE(panel->isHidden());
    auto* edit = find<QPlainTextEdit>("SampleEdit");
    EXPECT_EQ(edit->toPlainText(), "ABCDE") << "the font's own characters when it has neither the pangram nor digits";

    edit->setPlainText("DAZ\u2603A");
    const TSampleLayout& line = form->SampleLine();
    ASSERT_EQ(line.Height, kStripHeight);
    // D (9..13), A (0..2), A again: the header's gap is 0 and its default character (0) is in no
    // table, so what the font lacks takes no room.
    const std::vector<std::pair<std::int32_t, std::int32_t>> slices = {{9, 5}, {0, 3}, {0, 3}};
    ASSERT_EQ(line.Width, 11);
    std::int32_t at = 0;
    for (const auto& [from, width] : slices) {
        for (std::int32_t x = 0; x < width; ++x, ++at) {
            for (std::int32_t y = 0; y < kStripHeight; ++y) {
                const std::uint8_t expected = stripPixel(from + x, y);
                ASSERT_EQ(line.Pixels[static_cast<std::size_t>(y * line.Width + at)], expected) << at << "," << y;
            }
        }
    }
    auto* missing = find<QLabel>("SampleMissing");
    EXPECT_FALSE(missing->isHidden());
    EXPECT_EQ(missing->text(), QString("Not in Windows-1252 (Western): \u2603; not in the font: Z"));
    auto* sample = find<TSampleView>("SampleImage");
    EXPECT_EQ(sample->Source().Width, 11);

    // The background shows through index 0, and is remembered.
    find<QSpinBox>("SampleBackground")->setValue(6);
    EXPECT_EQ(settings.SampleBackground, 6);
    EXPECT_EQ(form->SampleLine().Pixels[static_cast<std::size_t>(5 * 11)], 6);  // row 5 of D: ground
    EXPECT_EQ(form->SampleLine().Pixels[0], stripPixel(9, 0));                  // ink stays
    EXPECT_EQ(form->SampleLine().Pixels[8], stripPixel(0, 0)) << "the second A follows the first at once";
    QCoreApplication::processEvents();
    EXPECT_EQ(sample->grab().toImage().pixelColor(0, 0), paletteColour(stripPixel(9, 0)));
    EXPECT_EQ(sample->grab().toImage().pixelColor(1, 5), paletteColour(6));
    EXPECT_TRUE(dialogs.Log.empty());
}

// Wrap, Centre in and Mark missing are kept as the background is, and the next window starts with them.
TEST_F(WorkbenchTest, TheSamplesWrapCentringAndMarksAreRemembered) {
    create();
    openStrip();
    trigger("SampleText1");
    find<QSpinBox>("SampleWrap")->setValue(20);
    find<QSpinBox>("SampleCenter")->setValue(30);
    find<QCheckBox>("SampleMarks")->setChecked(false);
    EXPECT_EQ(settings.SampleWrap, 20);
    EXPECT_EQ(settings.SampleCenter, 30);
    EXPECT_FALSE(settings.SampleMarks);
    EXPECT_FALSE(find<TSampleView>("SampleImage")->Marks());
    form.reset();
    create();
    EXPECT_EQ(find<QSpinBox>("SampleWrap")->value(), 20);
    EXPECT_EQ(find<QSpinBox>("SampleCenter")->value(), 30);
    EXPECT_FALSE(find<QCheckBox>("SampleMarks")->isChecked());
    EXPECT_FALSE(find<TSampleView>("SampleImage")->Marks());
    EXPECT_FALSE(find<TSampleView>("CompareImage")->Marks());
    openStrip();
    EXPECT_EQ(form->SampleLine().Width, 30) << "the line is centred in the width kept";
}

// How many pixels of the view, in columns [left, right) of the picture at the zoom, show the mark.
int markedPixels(TSampleView* view, int left, int right, int zoom) {
    QCoreApplication::processEvents();
    const QImage shown = view->grab().toImage();
    int marked = 0;
    for (int x = left * zoom; x < right * zoom && x < shown.width(); ++x) {
        for (int y = 0; y < shown.height(); ++y) {
            marked += shown.pixelColor(x, y) == TSampleView::kGapMark ? 1 : 0;
        }
    }
    return marked;
}

// The gap, the space advance and the default character changed in the Information dialog: the
// sample line follows each change, and its undo.
TEST_F(WorkbenchTest, TheSampleLineFollowsTheHeadersValuesAsTheyAreChangedAndUndone) {
    settings.SampleText = true;
    create();
    writeStripFont(path("game.sft"), 1, 0, 2, 'C');
    dialogs.FileAnswers.push_back(path("game.sft"));
    trigger("Open1");
    find<QPlainTextEdit>("SampleEdit")->setPlainText("A BZ");
    auto pens = [this] {
        std::vector<std::int32_t> at;
        for (const TSamplePiece& piece : form->SampleLine().Pieces) {
            at.push_back(piece.Left);
        }
        return at;
    };
    using TPens = std::vector<std::int32_t>;
    // A (3), a space of 2, B (4), Z drawn as C (2).
    ASSERT_EQ(pens(), (TPens{0, 3, 5, 9}));
    dialogs.InfoTextValues = {{1, 2, 'C'}, {1, 5, 'C'}, {1, 5, 'A'}};
    trigger("Information1");
    EXPECT_EQ(dialogs.InfoTextValuesTaken, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(pens(), (TPens{0, 4, 9, 14}));
    EXPECT_EQ(form->SampleLine().Width, 14 + 3 + 1) << "Z drawn as A now";
    EXPECT_EQ(find("Undo1")->toolTip(), "Undo Change Default Character");
    trigger("Undo1");
    EXPECT_EQ(form->SampleLine().Width, 14 + 2 + 1);
    trigger("Undo1");
    trigger("Undo1");
    EXPECT_EQ(pens(), (TPens{0, 3, 5, 9}));
    trigger("Redo1");
    EXPECT_EQ(pens(), (TPens{0, 4, 6, 11}));
}

TEST_F(WorkbenchTest, TheSampleHasSeveralLinesWrappedAndCentredAsTheGameDrawsThem) {
    settings.SampleText = true;
    create();
    // Gap 1, space advance 2, default character C (width 2).
    writeStripFont(path("game.sft"), 1, 1, 2, 'C');
    dialogs.FileAnswers.push_back(path("game.sft"));
    trigger("Open1");
    auto* edit = find<QPlainTextEdit>("SampleEdit");
    auto pens = [this] {
        std::vector<std::pair<std::int32_t, std::int32_t>> at;
        for (const TSamplePiece& piece : form->SampleLine().Pieces) {
            at.emplace_back(piece.Left, piece.Top);
        }
        return at;
    };
    using TPens = std::vector<std::pair<std::int32_t, std::int32_t>>;

    // Enter starts the next line, strip height + gap below.
    edit->setPlainText("AB");
    edit->moveCursor(QTextCursor::End);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, "C");
    EXPECT_EQ(edit->toPlainText(), "AB\nC");
    EXPECT_EQ(form->SampleLine().LineCount, 2);
    EXPECT_EQ(form->SampleLine().Height, 2 * kStripHeight + 1);
    EXPECT_EQ(pens(), (TPens{{0, 0}, {4, 0}, {0, 7}}));
    EXPECT_EQ(form->SampleLine().Width, 3 + 1 + 4 + 1);

    // "AB" and " CA" measure 9 each: a width of 9 breaks at the space; each line is centred in 20.
    edit->setPlainText("AB CA");
    find<QSpinBox>("SampleWrap")->setValue(9);
    EXPECT_EQ(pens(), (TPens{{0, 0}, {4, 0}, {0, 7}, {3, 7}}));
    find<QSpinBox>("SampleCenter")->setValue(20);
    EXPECT_EQ(pens(), (TPens{{5, 0}, {9, 0}, {6, 7}, {9, 7}}));
    EXPECT_EQ(form->SampleLine().Width, 20);

    // What the font lacks is drawn as the default character, crossed out while the marks are on.
    find<QSpinBox>("SampleWrap")->setValue(0);
    find<QSpinBox>("SampleCenter")->setValue(0);
    edit->setPlainText("AZA");
    EXPECT_EQ(pens(), (TPens{{0, 0}, {4, 0}, {7, 0}}));
    EXPECT_TRUE(form->SampleLine().Pieces[1].Missing);
    EXPECT_EQ(form->SampleLine().Pixels[4], stripPixel(7, 0)) << "C's first column stands in for Z";
    EXPECT_EQ(find<QLabel>("SampleMissing")->text(), QString("Not in the font: Z"));
    zoomTo(3);
    auto* sample = find<TSampleView>("SampleImage");
    EXPECT_GT(markedPixels(sample, 4, 6, 3), 0);
    EXPECT_EQ(markedPixels(sample, 0, 4, 3), 0) << "A is not marked";
    auto* marks = find<QCheckBox>("SampleMarks");
    ASSERT_TRUE(marks->isChecked());
    marks->setChecked(false);
    EXPECT_EQ(markedPixels(sample, 4, 6, 3), 0);
    EXPECT_FALSE(find<QLabel>("SampleMissing")->isHidden()) << "the list stays";
}

TEST_F(WorkbenchTest, AnUneditedSampleFollowsTheFontAndAnEditedOneStays) {
    settings.SampleText = true;
    create();
    dialogs.TemplateAnswers.push_back(5);
    trigger("New1");
    auto* edit = find<QPlainTextEdit>("SampleEdit");
    EXPECT_EQ(edit->toPlainText(), QString::fromStdU32String(kSamplePangram));
    EXPECT_TRUE(find<QLabel>("SampleMissing")->isHidden());
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
    dialogs.TemplateAnswers.push_back(0);
    trigger("New1");
    EXPECT_EQ(edit->toPlainText(), "0123456789:");
    edit->setPlainText("12:30");
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
    dialogs.TemplateAnswers.push_back(2);
    trigger("New1");
    EXPECT_EQ(edit->toPlainText(), "12:30");
    EXPECT_GT(form->SampleLine().Width, 0);
    EXPECT_TRUE(dialogs.ScriptUsed());
}

TEST_F(WorkbenchTest, TheSampleIsTypedInUnicodeAndMappedThroughTheDocumentsCodePage) {
    settings.SampleText = true;
    create();
    dialogs.TemplateAnswers.push_back(5);
    dialogs.TemplateCodePageAnswers.push_back(1251);
    trigger("New1");
    ASSERT_EQ(form->Editor().CodePage(), 1251);
    auto* edit = find<QPlainTextEdit>("SampleEdit");
    auto* missing = find<QLabel>("SampleMissing");
    // The text template drawn for Cyrillic has 192..196, which are \u0410..\u0414 there.
    edit->setPlainText("\u0410\u0411\u0412 \u00E4");
    std::vector<bool> gaps;
    for (const TSamplePiece& piece : form->SampleLine().Pieces) {
        gaps.push_back(piece.Missing);
    }
    EXPECT_EQ(gaps, (std::vector<bool>{false, false, false, false, true}));
    EXPECT_EQ(missing->text(), QString("Not in Windows-1251 (Cyrillic): \u00E4"));
    EXPECT_FALSE(missing->isHidden());

    // The same text in another page: the letters it lacks are listed, the one it has is drawn.
    trigger("CodePage1252");
    gaps.clear();
    for (const TSamplePiece& piece : form->SampleLine().Pieces) {
        gaps.push_back(piece.Missing);
    }
    EXPECT_EQ(gaps, (std::vector<bool>{true, true, true, false, false}));
    EXPECT_EQ(missing->text(), QString("Not in Windows-1252 (Western): \u0410 \u0411 \u0412"));

    // A font from a file keeps its glyphs; the page still decides what the typed text is.
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
    openStrip();
    edit->setPlainText("A\u00E4");
    EXPECT_EQ(missing->text(), QString("Not in the font: \u00E4"));
    trigger("CodePage1251");
    EXPECT_EQ(missing->text(), QString("Not in Windows-1251 (Cyrillic): \u00E4"));
    EXPECT_TRUE(dialogs.ScriptUsed());
}

// ---- saving ----------------------------------------------------------------------------------

TEST_F(WorkbenchTest, SaveAfterOpenWritesToTheOpenedPath) {
    create();
    openStrip();
    // A change that touches no pixels but does modify the document, and whose result can be read
    // back from the file.
    trigger("IncludePalette1");
    EXPECT_EQ(find<QLabel>("SBarNotice")->text(), "Palette uicolormap.cmp included in strip.sft");
    ASSERT_TRUE(form->Editor().Modified());
    EXPECT_TRUE(form->isWindowModified());
    trigger("Save1");
    // An empty log shows that neither a file dialog nor a question came up: the path is the one
    // remembered from opening.
    EXPECT_TRUE(dialogs.Log.empty());
    EXPECT_FALSE(form->isWindowModified());
    // Read again from disk, so this checks what was written and not what the editor holds in
    // memory.
    EXPECT_EQ(TSFTFile::CreateFromFile(path("strip.sft"))->BMHeader.PaletteIncluded(), 2);
    EXPECT_EQ(find<QLabel>("SBarNotice")->text(), QString::fromStdString("Saved " + path("strip.sft")));
    EXPECT_FALSE(find<QLabel>("SBarNotice")->isHidden());

    // The tool bar's Save font keeps asking, as described.
    dialogs.FileAnswers.push_back(std::nullopt);
    // Unlike the Save action, this button asks for a path even when one is known. The answer
    // queued for it is a cancel, so nothing further is written.
    find<QToolButton>("BNSave")->click();
    EXPECT_EQ(dialogs.Log, std::vector<std::string>{"save:Save As Font"});
}

TEST_F(WorkbenchTest, YesThenACancelledSaveKeepsTheDocumentOpenAndModified) {
    create();
    // Three ways to lose a document, all driven by the same loop. Each must stop at the cancelled
    // file dialog, leaving the document as it was, which is also what the next case starts from.
    struct Case {
        const char* What;
        std::function<void()> Ask;
        std::vector<std::string> Log;
    };
    const Case cases[] = {
        {"New", [&] { trigger("New1"); }, {"confirm:Save changes to msgfont.sft?", "save:Save As Font"}},
        {"Open", [&] { trigger("Open1"); }, {"confirm:Save changes to msgfont.sft?", "save:Save As Font"}},
        {"close", [&] { EXPECT_FALSE(form->close()); }, {"confirm:Save changes to msgfont.sft?", "save:Save As Font"}},
    };
    dialogs.TemplateAnswers.push_back(5);
    trigger("New1");
    const TSFTFile* document = form->Editor().CurrentSFT();
    // Only one template answer was queued, and it is used up by the New above. Going on to the
    // template dialog after the cancel would add an entry to the log and fail the comparison.
    for (const Case& c : cases) {
        dialogs.Log.clear();
        dialogs.ConfirmAnswers.push_back(TConfirmAnswer::Yes);
        dialogs.FileAnswers.push_back(std::nullopt);
        c.Ask();
        EXPECT_EQ(dialogs.Log, c.Log) << c.What;
        EXPECT_EQ(form->Editor().CurrentSFT(), document) << c.What;
        EXPECT_TRUE(form->Editor().Modified()) << c.What;
        EXPECT_TRUE(form->isVisible()) << c.What;
        // windowTitle returns the text with Qt's [*] placeholder still in it. What the user sees
        // in its place is checked on the window handle in the title test.
        EXPECT_EQ(form->windowTitle(), "Kerravel - msgfont.sft[*]") << c.What;
    }
    EXPECT_TRUE(dialogs.ScriptUsed());
}

TEST_F(WorkbenchTest, DocumentCommandsWaitForADocumentAndSayWhy) {
    create();
    // Include Palette and the characters' items too: without a font they would do nothing.
    const char* actions[] = {"Save1",           "SaveAs1",        "ExportAsBMP1",      "Information1", "IncludePalette1",
                             "AddCharacters1", "RemoveCharacters1", "DrawPixels1", "SaveRecipe1"};
    const char* buttons[] = {"BNSave", "BNInformation"};
    for (const char* name : actions) {
        EXPECT_FALSE(find(name)->isEnabled()) << name;
        EXPECT_TRUE(find(name)->toolTip().startsWith("Needs a font: File > New")) << name;
        EXPECT_EQ(find(name)->statusTip(), find(name)->toolTip()) << name;
    }
    for (const char* name : buttons) {
        EXPECT_FALSE(find<QToolButton>(name)->isEnabled()) << name;
    }
    EXPECT_TRUE(find("New1")->isEnabled());
    EXPECT_EQ(find("Undo1")->toolTip(), "Nothing to undo");
    EXPECT_FALSE(find("DropAside1")->toolTip().isEmpty());
    openStrip();
    for (const char* name : actions) {
        EXPECT_EQ(find(name)->isEnabled(), std::string(name) != "SaveRecipe1") << name;
    }
    // Enabled again, each item has its own tips back.
    EXPECT_EQ(find("DrawPixels1")->toolTip(), "Draw pixels: left button the selected colour, right button the background");
    EXPECT_EQ(find("Save1")->statusTip(), "");
    EXPECT_NE(find("SaveRecipe1")->toolTip().indexOf("opened from a file"), -1) << "greyed, with the reason";
    for (const char* name : buttons) {
        EXPECT_TRUE(find<QToolButton>(name)->isEnabled()) << name;
    }
}

// ---- keyboard --------------------------------------------------------------------------------

TEST_F(WorkbenchTest, ShortcutsReachTheirCommands) {
    // The desktop is pointed at the temporary directory, which holds no help file, so F1 must end
    // in the warning and not in an opened page.
    desktop.Folder = dir.path().toStdString();
    create();
    // Qt delivers shortcuts only to the active window. Without activating the form and waiting for
    // it, the keys would be sent but no action would run.
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers) { QTest::keyClick(form.get(), k, modifiers); };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;

    // Both dialogs are cancelled, so no document appears and only the log shows that the keys
    // reached their commands.
    dialogs.TemplateAnswers.push_back(std::nullopt);
    key(Qt::Key_N, ctrl);
    dialogs.FileAnswers.push_back(std::nullopt);
    key(Qt::Key_O, ctrl);
    key(Qt::Key_F1, Qt::NoModifier);
    EXPECT_EQ(dialogs.Log, (std::vector<std::string>{"template", "open:Open LucasArts Font",
                                                    "warning:Cannot find \"kerravel.html\""}));
    openStrip();
    const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        const char* Logged;
    } prompts[] = {
        {Qt::Key_S, ctrl | Qt::ShiftModifier, "save:Save As Font"},
        {Qt::Key_E, ctrl, "save:Save  As Bitmap"},
        {Qt::Key_I, ctrl, "info:" },
    };
    for (const auto& p : prompts) {
        dialogs.Log.clear();
        // rfind with position 0 can only match at the start, so this is a prefix test. Only the
        // save prompts take a file answer; one queued for the information dialog would be left
        // over.
        if (std::string(p.Logged).rfind("save:", 0) == 0) {
            dialogs.FileAnswers.push_back(std::nullopt);
        }
        key(p.Key, p.Modifiers);
        // Exactly one entry: a shortcut that did nothing or ran its command twice would show here.
        // Only the beginning of the entry is compared, because the information entry has more text
        // after the colon.
        ASSERT_EQ(dialogs.Log.size(), 1U) << p.Logged;
        EXPECT_EQ(dialogs.Log[0].rfind(p.Logged, 0), 0U) << dialogs.Log[0];
    }
    dialogs.Log.clear();
    // Makes the document modified, so that the check after Ctrl+S shows a real save and not a
    // document that was unchanged anyway.
    trigger("IncludePalette1");
    key(Qt::Key_S, ctrl);
    EXPECT_TRUE(dialogs.Log.empty()) << "Save writes without asking";
    EXPECT_FALSE(form->Editor().Modified());

    // Zoom in answers to both = and +, as on many keyboards the plus sign is the shifted equals
    // key.
    key(Qt::Key_Equal, ctrl);
    EXPECT_EQ(form->Zoom(), 2);
    key(Qt::Key_Plus, ctrl);
    EXPECT_EQ(form->Zoom(), 3);
    key(Qt::Key_Minus, ctrl);
    EXPECT_EQ(form->Zoom(), 2);
    key(Qt::Key_0, ctrl);
    EXPECT_EQ(form->Zoom(), 1);
    key(Qt::Key_G, ctrl);
    EXPECT_TRUE(view()->Grid());
    key(Qt::Key_T, ctrl);
    EXPECT_FALSE(find<QWidget>("SamplePanel")->isHidden());
    // Must stay last, since it closes the form. The document was saved above and only view options
    // have changed since, so no question comes up.
    key(Qt::Key_Q, ctrl);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(dialogs.ScriptUsed());
}

// ---- the colour drawn in -----------------------------------------------------------------------

TEST_F(WorkbenchTest, TheSelectedPaletteCellIsFramedAndEveryCellHasItsTip) {
    create();
    auto* grid = find<TPaletteImage>("PaletteImage");
    // The grid has 32 cells of 10 by 10 pixels in a row. Entry 255 = 7 * 32 + 31 is the last cell,
    // with its corner at (310, 70); entry 6 starts at (60, 0).
    QImage shown = grid->grab().toImage();
    // Entry 255 at start: black around, white inside, its own colour in the middle.
    EXPECT_EQ(shown.pixelColor(310, 70), QColor(Qt::black));
    EXPECT_EQ(shown.pixelColor(311, 71), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(315, 75), paletteColour(255));
    EXPECT_EQ(shown.pixelColor(60, 0), paletteColour(6)) << "no frame elsewhere";

    // The colour is chosen when the button comes up. (65, 5) is the middle of cell 6.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(65, 5), grid->mapToGlobal(QPointF(65, 5)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid, &release);
    shown = grid->grab().toImage();
    EXPECT_EQ(shown.pixelColor(60, 0), QColor(Qt::black));
    EXPECT_EQ(shown.pixelColor(61, 1), QColor(Qt::white));
    // The old cell must lose its frame when the new one gets it, so only one cell is marked at a
    // time.
    EXPECT_EQ(shown.pixelColor(310, 70), paletteColour(255));
    EXPECT_EQ(grid->Picture().pixelColor(60, 0), paletteColour(6)) << "the grid's picture stays plain";
    EXPECT_EQ(find<QLabel>("SBarNotice")->text(), "Colour 6 selected: 255, 0, 0");

    // Sent directly, so the test doesn't have to wait for Qt's hover delay.
    QHelpEvent tip(QEvent::ToolTip, QPoint(65, 5), grid->mapToGlobal(QPoint(65, 5)));
    QCoreApplication::sendEvent(grid, &tip);
    EXPECT_EQ(QToolTip::text(), "Index 6: 255, 0, 0");
    EXPECT_EQ(grid->CellTip(319, 79), "Index 255: 255, 255, 255");
    // The tip is shared by the whole application, so it is taken down before the next test runs.
    QToolTip::hideText();
}

// ---- the window ------------------------------------------------------------------------------

// The strip, the sample line and the comparison share the room through a splitter; the strip's
// pane is as high as the zoomed strip, the rest goes below it.
TEST_F(WorkbenchTest, ThePanesShareTheRoomAndTheStripPaneFitsTheZoomedStrip) {
    settings.SampleText = true;
    create();
    form->resize(1000, 700);
    form->show();
    QCoreApplication::processEvents();
    auto* panes = find<QSplitter>("Panes");
    ASSERT_NE(panes, nullptr);
    EXPECT_EQ(panes->widget(0), find<QWidget>("ScrollBox1"));
    EXPECT_EQ(panes->widget(1), find<QWidget>("SamplePanel"));
    EXPECT_EQ(panes->widget(2), find<QWidget>("ComparePanel"));
    openStrip();
    for (const int zoom : {4, 8}) {
        zoomTo(zoom);
        QCoreApplication::processEvents();
        auto* strip = find<QScrollArea>("ScrollBox1");
        EXPECT_EQ(strip->viewport()->height(), kStripHeight * zoom) << "no empty room under the strip at " << zoom;
        EXPECT_FALSE(strip->verticalScrollBar()->isVisible()) << zoom;
        EXPECT_GT(panes->sizes()[1], 0);
    }
    // The palette grid grows with the window in whole pixels, and a click still finds its entry.
    auto* grid = find<TPaletteImage>("PaletteImage");
    EXPECT_EQ(grid->Scale(), 1);
    form->resize(1600, 1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->Scale(), 2);
    EXPECT_EQ(grid->size(), QSize(640, 160));
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(2 * 25, 2 * 15), grid->mapToGlobal(QPointF(50, 30)),
                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid, &up);
    EXPECT_EQ(form->Editor().SelectedColor(), 1 * 32 + 2);
    form->hide();
}

TEST_F(WorkbenchTest, TheFramePlacedAtTheStoredCornerStaysOnTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const struct {
        const char* What;
        QPoint Stored;
    } cases[] = {{"first start", QPoint(0, 0)}, {"a stored place", QPoint(100, 50)}};
    for (const auto& c : cases) {
        // Starts from the defaults, dropping the size that SetUp chose and whatever the previous
        // round stored on closing. Otherwise the design size checked below would not apply.
        settings = TSettings();
        settings.FormLeft = c.Stored.x();
        settings.FormTop = c.Stored.y();
        form = std::make_unique<TKerravelForm>(settings, dialogs, fonts, desktop, PrimaryScreenSize());
        form->show();
        QCoreApplication::processEvents();
        // The frame includes the title bar and borders. It is the frame that belongs at the stored
        // corner; were it the content, the title bar at (0, 0) would lie above the screen.
        EXPECT_EQ(form->frameGeometry().topLeft(), c.Stored) << c.What;
        EXPECT_TRUE(screen.contains(form->frameGeometry())) << c.What;
        EXPECT_EQ(form->size(), QSize(kDesignFormWidth, kDesignFormHeight)) << c.What;
        // Closed and started again, it comes back to the same place.
        EXPECT_TRUE(form->close());
        // What is stored on closing must be the same corner that was used for placing. If one were
        // the frame's and the other the content's, the window would creep by the frame's thickness
        // with each start.
        EXPECT_EQ(QPoint(settings.FormLeft, settings.FormTop), c.Stored) << c.What;
    }
}

TEST_F(WorkbenchTest, TheWindowGrowsAndTheStripTakesTheGrowth) {
    create();
    auto* scroll = find<QWidget>("ScrollBox1");
    const QSize before = scroll->size();
    // The growth must go to the scroll area alone, 200 by 150 pixels, while the panel keeps its
    // height of 84.
    form->resize(form->width() + 200, form->height() + 150);
    QCoreApplication::processEvents();
    EXPECT_EQ(scroll->size(), before + QSize(200, 150));
    EXPECT_EQ(find<QWidget>("Panel1")->height(), 84);
    // The view is as large as the viewport and not as the zoomed picture. It paints just the part
    // in sight, which is what lets very wide strips work.
    EXPECT_EQ(view()->size(), find<QScrollArea>("ScrollBox1")->viewport()->size());
}

TEST_F(WorkbenchTest, TheTitleCarriesQtsModifiedMarkerAndNoSuffix) {
    SetUpApplication();
    // No display name: Qt would append it to every title. Without one it follows the name.
    QCoreApplication::setApplicationName("Probe");
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Probe");
    QCoreApplication::setApplicationName("Kerravel");

    create();
    EXPECT_EQ(form->windowHandle()->title(), "Kerravel");
    dialogs.TemplateAnswers.push_back(5);
    trigger("New1");
    EXPECT_EQ(form->windowHandle()->title(), "Kerravel - msgfont.sft*");
    dialogs.FileAnswers.push_back(path("kept.sft"));
    trigger("SaveAs1");
    EXPECT_EQ(form->windowHandle()->title(), "Kerravel - kept.sft");
}

// ---- huge strips -----------------------------------------------------------------------------

TEST_F(WorkbenchTest, AStripWiderThanAnyWidgetIsShownToItsEnd) {
    // Far beyond the 16777215 pixels Qt allows for a widget's width, even at 1x. At 16x the
    // content is 640000000 pixels wide, which still fits a 32-bit int, as the scroll bar needs.
    constexpr std::int32_t kWide = 40000000;
    {
        // The block ends before the form opens the file, so this 40 MB copy of the strip is freed
        // before the editor loads its own.
        TSFTFile font;
        font.AddCharTable(65, 65);
        // One character covering just the last four columns, 39999996 to 39999999, so the hover
        // check at the end can only succeed at the true end of the strip.
        font.Tables.Get(0).Defs.Get(0) = TSFTCharDef{kWide - 4, 4};
        TBMImage strip;
        strip.Width = kWide;
        strip.Height = 1;
        strip.Pixels.resize(kWide);
        for (std::int32_t x = 0; x < kWide; ++x) {
            strip.Pixels[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(1 + x % 10);
        }
        font.Images.Add(std::move(strip));
        font.SaveToFile(path("wide.sft"));
    }
    create();
    dialogs.FileAnswers.push_back(path("wide.sft"));
    trigger("Open1");
    EXPECT_EQ(dialogs.Log, std::vector<std::string>{"open:Open LucasArts Font"});
    EXPECT_EQ(view()->Source().Width, kWide);
    EXPECT_TRUE(view()->Message().isEmpty());
    zoomTo(16);
    QScrollBar* bar = find<QScrollArea>("ScrollBox1")->horizontalScrollBar();
    // At the maximum the strip's last column touches the view's right edge; the range is the
    // zoomed width less what is already in view.
    EXPECT_EQ(bar->maximum(), kWide * 16 - view()->width());
    for (const int value : {0, bar->maximum() / 2, bar->maximum()}) {
        bar->setValue(value);
        const QImage shown = grabView();
        const std::int64_t first = view()->PictureX(0);
        // Steps of 5 hit each 16 pixel column at least three times. Column numbers this large need
        // exact arithmetic: a 32-bit float can't hold every whole number above 16777216, and a
        // column off by one shows as another colour.
        for (int x = 0; x < shown.width(); x += 5) {
            const std::int64_t column = view()->PictureX(x);
            ASSERT_EQ(shown.pixelColor(x, 3), paletteColour(static_cast<std::int32_t>(1 + column % 10)))
                << "scrolled to " << value << ", first column " << first << ", x " << x;
        }
    }
    // The last cell is there to point at.
    moveOver(view(), QPoint(view()->width() - 2, 3));
    // The first half names the cell and its recorded offset, the second the pixel. Both come from
    // the last column, two screen pixels from the view's right edge.
    EXPECT_TRUE(find<QLabel>("SBarHover")->text().startsWith("65 A, X offset 39999996, width 4 | pixel 39999999, 0"));
}

// ---- hand edits ------------------------------------------------------------------------------

TEST_F(WorkbenchTest, APenDragPaintsThePixelsUnderItAsOneStepThatUndoAndRedoTakeBackAndGive) {
    create();
    openStrip();
    zoomTo(4);
    QAction* pen = find("DrawPixels1");
    QAction* undo = find("Undo1");
    QAction* redo = find("Redo1");
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    // Clicks the button and then looks at the action, so it also shows that the two share one
    // checked state.
    find<QToolButton>("BNDrawPixels")->click();
    ASSERT_TRUE(pen->isChecked()) << "the tool-bar button is the menu item's";
    ASSERT_TRUE(view()->Pen());

    // Left: the selected colour (255) along row 4, from column 1 to 5 with a jump the line fills.
    const std::vector<std::uint8_t> before(form->Editor().CurrentSFT()->Images.Get(0).Pixels.begin(),
                                           form->Editor().CurrentSFT()->Images.Get(0).Pixels.end());
    // The pointer jumps from column 2 to 5, so 3 and 4 get no event of their own and must be
    // filled in by a line. Row 4 is ground, so each painted pixel changes from 0 to 255.
    drag(4, {{1, 4}, {2, 4}, {5, 4}}, Qt::LeftButton);
    for (std::int32_t x = 0; x < kStripWidth; ++x) {
        EXPECT_EQ(stripAt(x, 4), x >= 1 && x <= 5 ? 255 : 0) << x;
    }
    EXPECT_EQ(grabView().pixelColor(3 * 4 + 1, 4 * 4 + 1), paletteColour(255)) << "the view follows at once";
    EXPECT_TRUE(form->isWindowModified());
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->toolTip(), "Undo Draw Pixels");

    // Right: index 0 over ink; a second drag is a second step.
    drag(4, {{0, 0}, {0, 1}}, Qt::RightButton);
    // These held 1 and 2. Row 2 of the same column was not touched and keeps its 3.
    EXPECT_EQ(stripAt(0, 0), 0);
    EXPECT_EQ(stripAt(0, 1), 0);
    EXPECT_EQ(stripAt(0, 2), stripPixel(0, 2));

    // Undo goes backwards: first the right-button drag is taken back while the left one stays,
    // then the left one.
    undo->trigger();
    EXPECT_EQ(stripAt(0, 0), stripPixel(0, 0));
    EXPECT_EQ(stripAt(2, 4), 255) << "the first drag is its own step";
    undo->trigger();
    // The copy made before the first drag is compared as a whole, so a stray change anywhere in
    // the strip would be found and not just in the pixels looked at above.
    const TBMPixels after = form->Editor().CurrentSFT()->Images.Get(0).Pixels;
    EXPECT_EQ(std::vector<std::uint8_t>(after.begin(), after.end()), before);
    EXPECT_FALSE(form->isWindowModified()) << "back to the state as opened";
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(grabView().pixelColor(3 * 4 + 1, 4 * 4 + 1), paletteColour(0));
    redo->trigger();
    EXPECT_EQ(stripAt(5, 4), 255);
    EXPECT_TRUE(form->isWindowModified());
    // Two steps were undone and one redone, so the right-button drag is still there to be redone.
    EXPECT_TRUE(redo->isEnabled());
    EXPECT_EQ(redo->toolTip(), "Redo Draw Pixels");

    // Off again: a press selects, as without the pen.
    pen->trigger();
    // With the pen off the same mouse movement paints nothing; its press selects D, the cell of
    // column 10.
    drag(4, {{10, 4}, {11, 4}}, Qt::LeftButton);
    EXPECT_EQ(stripAt(10, 4), 0);
    EXPECT_EQ(form->Editor().SelectedChar(), (TCharRef{0, 3}));
}

TEST_F(WorkbenchTest, BelowTwiceTheSizeThePenSaysWhyItDoesNotDraw) {
    create();
    auto* notice = find<QLabel>("SBarNotice");
    EXPECT_FALSE(find("DrawPixels1")->isEnabled()) << "nothing to draw on";
    openStrip();
    zoomTo(1);
    find("DrawPixels1")->trigger();
    // The action can be checked at 1x, but the view doesn't get the pen until the zoom is at least
    // 2. The checked state is what the user wants, the view's state what is possible at present.
    EXPECT_FALSE(view()->Pen());
    EXPECT_TRUE(notice->text().contains("2x zoom")) << notice->text().toStdString();
    EXPECT_FALSE(notice->isHidden());
    // Emptied so that the text found after the next press must come from that press and not from
    // the attempt above.
    notice->clear();
    drag(1, {{1, 4}, {3, 4}}, Qt::LeftButton);
    EXPECT_EQ(stripAt(1, 4), 0);
    EXPECT_FALSE(form->Editor().CanUndo());
    EXPECT_EQ(form->Editor().SelectedChar(), (TCharRef{0, 0})) << "the press still selects";
    EXPECT_TRUE(notice->text().contains("2x zoom")) << "each press says it again";
    // Zooming in turns the checked pen on, zooming out off.
    trigger("ZoomIn1");
    // Nothing is triggered on the pen action in between: the view's pen follows the zoom for as
    // long as the action stays checked.
    EXPECT_TRUE(view()->Pen());
    trigger("ZoomOut1");
    EXPECT_FALSE(view()->Pen());
}

TEST_F(WorkbenchTest, UndoAndRedoShortcutsFollowTheHistoryAndSavingMarksTheCleanState) {
    create();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    openStrip();
    auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers) { QTest::keyClick(form.get(), k, modifiers); };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    trigger("IncludePalette1");
    ASSERT_EQ(form->Editor().CurrentSFT()->BMHeader.PaletteIncluded(), 2);
    key(Qt::Key_Z, ctrl);
    EXPECT_NE(form->Editor().CurrentSFT()->BMHeader.PaletteIncluded(), 2);
    EXPECT_FALSE(form->isWindowModified());
    key(Qt::Key_Z, ctrl | Qt::ShiftModifier);
    EXPECT_EQ(form->Editor().CurrentSFT()->BMHeader.PaletteIncluded(), 2);
    EXPECT_TRUE(form->isWindowModified());
    key(Qt::Key_Z, ctrl);
    key(Qt::Key_Y, ctrl);
    EXPECT_EQ(form->Editor().CurrentSFT()->BMHeader.PaletteIncluded(), 2);
    trigger("Save1");
    EXPECT_FALSE(form->isWindowModified());
    key(Qt::Key_Z, ctrl);
    EXPECT_TRUE(form->isWindowModified()) << "undone past the saved state";
    key(Qt::Key_Y, ctrl);
    EXPECT_FALSE(form->isWindowModified());
    // D toggles the pen where the strip has the keys, which it has from the start; in the sample
    // line it is a letter like any other, and elsewhere it does nothing.
    EXPECT_EQ(QApplication::focusWidget(), find<QWidget>("FontImage"));
    key(Qt::Key_D, Qt::NoModifier);
    EXPECT_TRUE(find("DrawPixels1")->isChecked());
    auto* sample = find<QPlainTextEdit>("SampleEdit");
    sample->clear();
    sample->setFocus();
    QTest::keyClick(sample, Qt::Key_D);
    EXPECT_EQ(sample->toPlainText(), "d");
    EXPECT_TRUE(find("DrawPixels1")->isChecked());
    auto* background = find<QWidget>("SampleBackground");
    background->setFocus();
    QTest::keyClick(background, Qt::Key_D);
    EXPECT_TRUE(find("DrawPixels1")->isChecked()) << "a spin box's keys never reach the pen";
    find<QWidget>("FontImage")->setFocus();
    QTest::keyClick(find<QWidget>("FontImage"), Qt::Key_D);
    EXPECT_FALSE(find("DrawPixels1")->isChecked());
}

TEST_F(WorkbenchTest, AStripImageIsImportedAsOneStepAndAWrongOneIsRefusedWithItsMessage) {
    create();
    openStrip();
    // An indexed image with the palette's 256 colours as its table, so each pixel value is a
    // palette index and can be compared with the strip directly.
    QImage image(kStripWidth, kStripHeight, QImage::Format_Indexed8);
    QVector<QRgb> table;
    for (std::int32_t i = 0; i < 256; ++i) {
        table.push_back(paletteColour(i).rgb());
    }
    image.setColorTable(table);
    for (std::int32_t y = 0; y < kStripHeight; ++y) {
        for (std::int32_t x = 0; x < kStripWidth; ++x) {
            // The strip's own picture with one ground pixel, (4, 5), changed from 0 to 42. An
            // import that lost or shifted anything else would fail on the unchanged pixels.
            image.setPixel(x, y, static_cast<uint>(x == 4 && y == 5 ? 42 : stripPixel(x, y)));
        }
    }
    ASSERT_TRUE(image.save(QString::fromStdString(path("edited.png"))));
    ASSERT_TRUE(image.copy(0, 0, 5, 5).save(QString::fromStdString(path("small.png"))));

    dialogs.FileAnswers.push_back(std::nullopt);
    trigger("ImportStripImage1");
    EXPECT_EQ(dialogs.Log, std::vector<std::string>{"open:Import Strip Image"});
    EXPECT_FALSE(form->Editor().CanUndo()) << "cancelled";

    dialogs.Log.clear();
    dialogs.FileAnswers.push_back(path("edited.png"));
    trigger("ImportStripImage1");
    EXPECT_EQ(dialogs.Log, std::vector<std::string>{"open:Import Strip Image"});
    EXPECT_EQ(stripAt(4, 5), 42);
    EXPECT_EQ(stripAt(3, 2), stripPixel(3, 2));
    EXPECT_TRUE(form->isWindowModified());
    EXPECT_EQ(grabView().pixelColor(4 * form->Zoom(), 5 * form->Zoom()), paletteColour(42));
    trigger("Undo1");
    EXPECT_EQ(stripAt(4, 5), 0);
    EXPECT_FALSE(form->isWindowModified());

    dialogs.Log.clear();
    dialogs.FileAnswers.push_back(path("small.png"));
    trigger("ImportStripImage1");
    // The file dialog's entry and then the message. A refused image must leave no undo step
    // behind, as the next check shows.
    ASSERT_EQ(dialogs.Log.size(), 2U);
    EXPECT_EQ(dialogs.Log[1], "error:The image is 5 x 5 pixels; the glyph strip of this font is 17 x 6.");
    EXPECT_FALSE(form->Editor().CanUndo());
    dialogs.Log.clear();
    dialogs.FileAnswers.push_back(path("missing.png"));
    trigger("ImportStripImage1");
    // A file that can't be read is reported as a message with its own wording, not as the error
    // used for a wrong size. Only the beginning is compared.
    ASSERT_EQ(dialogs.Log.size(), 2U);
    EXPECT_EQ(dialogs.Log[1].rfind("message:Cannot open", 0), 0U) << dialogs.Log[1];
}

TEST_F(WorkbenchTest, ArrowKeysShiftTheSelectedCharactersInkOneStepAtATime) {
    create();
    openStrip();
    zoomTo(4);
    // D: offset 9, width 5.
    drag(4, {{10, 1}}, Qt::LeftButton);  // a click
    ASSERT_EQ(form->Editor().SelectedChar(), (TCharRef{0, 3}));
    QTest::keyClick(view(), Qt::Key_Right);
    // Column 9 is emptied and columns 10 to 13 take their left neighbours. The ink of column 13
    // leaves the cell and must not run into E.
    for (std::int32_t x = 9; x < 14; ++x) {
        EXPECT_EQ(stripAt(x, 1), x == 9 ? 0 : stripPixel(x - 1, 1)) << x;
    }
    EXPECT_EQ(stripAt(8, 1), stripPixel(8, 1)) << "the cell before stays";
    QTest::keyClick(view(), Qt::Key_Left);
    QTest::keyClick(view(), Qt::Key_Left);
    // One step right and two left make one left in total. Column 12 must show stripPixel(13, 1) =
    // 1, which the first step had pushed out of the cell, so a run of shifts may not lose ink at
    // the cell's edge along the way.
    for (std::int32_t x = 9; x < 14; ++x) {
        EXPECT_EQ(stripAt(x, 1), x == 13 ? 0 : stripPixel(x + 1, 1)) << x;
    }
    EXPECT_EQ(form->Editor().UndoText(), "Shift Ink");
    // Three key presses were three steps, so three undos are needed to return to the state as
    // opened.
    for (int i = 0; i < 3; ++i) {
        trigger("Undo1");
    }
    EXPECT_EQ(stripAt(9, 1), stripPixel(9, 1));
    EXPECT_FALSE(form->isWindowModified());
    // Nothing selected: the keys say what they need.
    mouse(QEvent::MouseButtonPress, QPoint(kStripWidth * 4 + 3, 4), Qt::LeftButton);
    // The press before this was at x = 71, past the strip's end at 68, which clears the selection.
    // The key then has no cell to work on and must add no undo step.
    QTest::keyClick(view(), Qt::Key_Right);
    EXPECT_FALSE(form->Editor().CanUndo());
    EXPECT_TRUE(find<QLabel>("SBarNotice")->text().startsWith("Select a character"));
}

TEST_F(WorkbenchTest, DraggingTheSelectedCellsRightEdgeSetsItsWidthAsOneStep) {
    create();
    openStrip();
    zoomTo(4);
    // D: offset 9, width 5, its right edge at screen x 56; E after it at 14.
    drag(4, {{10, 1}}, Qt::LeftButton);  // a click
    ASSERT_EQ(form->Editor().SelectedChar(), (TCharRef{0, 3}));
    // The edge can be grabbed a little to either side: the cursor changes at 57, and the press
    // further down is at 55. At 40 the pointer is well inside the cell and the cursor is the plain
    // arrow.
    moveOver(view(), QPoint(57, 4));
    EXPECT_EQ(view()->cursor().shape(), Qt::SizeHorCursor);
    moveOver(view(), QPoint(40, 4));
    EXPECT_EQ(view()->cursor().shape(), Qt::ArrowCursor);

    mouse(QEvent::MouseButtonPress, QPoint(55, 4), Qt::LeftButton);
    // Goes past the target and comes back, so the width must follow the last position and not the
    // sum of the moves.
    for (const int x : {60, 65, 62}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 4), view()->mapToGlobal(QPointF(x, 4)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view(), &move);
    }
    mouse(QEvent::MouseButtonRelease, QPoint(62, 4), Qt::LeftButton);
    const TSFTCharDefs defs = form->Editor().CurrentSFT()->Tables.Get(0).Defs;
    // Released at 62, which is 15.5 strip pixels; the nearest boundary is 16 and the width becomes
    // 16 - 9 = 7.
    EXPECT_EQ(defs.Get(3).Width, 7) << "the edge at pixel boundary 16";
    // Widening D by 2 must push everything behind it along: E's offset goes from 14 to 16 and the
    // strip from 17 to 19 columns, so that no cell covers another's ink.
    EXPECT_EQ(defs.Get(4).XOffset, 16) << "E moved along";
    EXPECT_EQ(form->Editor().CurrentSFT()->Images.Get(0).Width, kStripWidth + 2);
    EXPECT_EQ(stripAt(14, 1), 0) << "the widened cell's new columns are empty";
    EXPECT_EQ(stripAt(16, 1), stripPixel(14, 1)) << "E's ink moved with it";
    EXPECT_EQ(form->Editor().SelectedChar(), (TCharRef{0, 3})) << "the drag selects nothing else";
    EXPECT_EQ(view()->Source().Width, kStripWidth + 2) << "the view shows the new strip";

    trigger("Undo1");
    EXPECT_EQ(form->Editor().CurrentSFT()->Tables.Get(0).Defs.Get(3).Width, 5) << "one drag, one step";
    EXPECT_FALSE(form->Editor().CanUndo());
    EXPECT_FALSE(form->isWindowModified());
}

TEST_F(WorkbenchTest, ComparingShowsTheOtherFontsLineUnderYoursAndATableOfWhatDiffers) {
    settings.SampleText = true;
    create();
    openStrip();
    // The original: C one column narrower, B with one pixel more ink, a strip one row lower.
    {
        TSFTFile font;
        font.AddCharTable(65, 69);
        const std::int32_t widths[] = {3, 4, 1, 5, 3};
        std::int32_t offset = 0;
        for (std::int32_t i = 0; i < 5; ++i) {
            font.Tables.Get(0).Defs.Get(i) = TSFTCharDef{offset, widths[i]};
            offset += widths[i];
        }
        TBMImage strip;
        strip.Width = offset;
        strip.Height = kStripHeight - 1;
        for (std::int32_t y = 0; y < strip.Height; ++y) {
            for (std::int32_t x = 0; x < strip.Width; ++x) {
                strip.Pixels.push_back(static_cast<std::uint8_t>(x == 3 && y == 4 ? 9 : x < 7 ? stripPixel(x, y) : 2));
            }
        }
        font.Images.Add(std::move(strip));
        font.SaveToFile(path("original.sft"));
    }
    zoomTo(3);
    auto* panel = find<QWidget>("ComparePanel");
    EXPECT_TRUE(panel->isHidden());
    dialogs.FileAnswers.push_back(path("original.sft"));
    trigger("CompareWith1");
    EXPECT_EQ(dialogs.Log, std::vector<std::string>{"open:Compare With Font"});
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(find<QLabel>("CompareCaption")->text(),
              QString("Compared with original.sft (above: yours): yours is 1 row higher; 4 characters differ"));

    auto* grid = find<QTableWidget>("CompareGrid");
    ASSERT_EQ(grid->rowCount(), 4);
    auto cell = [grid](int row, int column) { return grid->item(row, column)->text(); };
    EXPECT_EQ(cell(0, 0), "66");
    EXPECT_EQ(cell(0, 1), "B");
    EXPECT_EQ(cell(0, 2), "4");
    EXPECT_EQ(cell(1, 0), "67");
    EXPECT_EQ(cell(1, 2), QString::fromUtf8("1 \u2192 2"));

    // The same text in the other font, at the same zoom, under yours.
    find<QPlainTextEdit>("SampleEdit")->setPlainText("CAB");
    const TSampleLayout& theirs = form->ComparedSampleLine();
    EXPECT_EQ(theirs.Width, 1 + 3 + 4);
    EXPECT_EQ(theirs.Height, kStripHeight - 1);
    EXPECT_EQ(form->SampleLine().Width, 2 + 3 + 4);
    auto* image = find<TSampleView>("CompareImage");
    EXPECT_EQ(image->Zoom(), 3);
    const QImage shown = image->grab().toImage();
    EXPECT_EQ(shown.pixelColor(1, 1), paletteColour(2)) << "their C, column 7 of their strip";
    EXPECT_EQ(shown.pixelColor(1 * 3 + 1, 1), paletteColour(stripPixel(0, 0))) << "then their A";
    EXPECT_GT(find<QWidget>("CompareBox")->mapTo(form.get(), QPoint()).y(),
              find<QWidget>("SampleBox")->mapTo(form.get(), QPoint()).y());
    trigger("ZoomIn1");
    EXPECT_EQ(image->Zoom(), 4);

    // An edit of yours shows in the table at once.
    form->Editor().RunCommand([&] { form->Editor().SetCharacterWidth('A', 4); });
    ASSERT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(cell(0, 2), QString::fromUtf8("3 \u2192 4"));

    trigger("SampleText1");
    EXPECT_TRUE(find<QLabel>("CompareCaption")->text().startsWith("Compared with original.sft: yours is"))
        << "no line of yours above it";
    find<QPushButton>("BNCloseCompare")->click();
    EXPECT_TRUE(panel->isHidden());
}

TEST_F(WorkbenchTest, AtSixteenBitsThePenPaintsTheColoursFiveSixFiveAndTheRightButtonBlack) {
    testing::WriteFontFixture(path("deep.sft"), 16, false);  // 4 x 3, every pixel 0x0707
    create();
    dialogs.FileAnswers.push_back(path("deep.sft"));
    trigger("Open1");
    zoomTo(4);
    // Chooses entry 9 for drawing through the editor, in place of a click on the palette grid.
    ASSERT_TRUE(form->Editor().RunCommand([&] { form->Editor().PaletteClick(9); }));
    find("DrawPixels1")->trigger();
    drag(4, {{0, 0}, {1, 0}}, Qt::LeftButton);
    drag(4, {{2, 1}, {3, 1}}, Qt::RightButton);
    const TBMImageView strip = form->Editor().CurrentSFT()->Images.Get(0);
    const std::uint16_t pen = Rgb565(form->Editor().Palette(), 9);
    // If the pen's colour happened to equal the fixture's fill, the comparison below would pass
    // without anything being painted.
    ASSERT_NE(pen, 0x0707);
    for (std::int32_t y = 0; y < 3; ++y) {
        for (std::int32_t x = 0; x < 4; ++x) {
            // Row 0 has the pen's colour in columns 0 and 1, row 1 has 0 in columns 2 and 3, and
            // the other eight pixels keep the fill.
            const std::uint16_t expected = y == 0 && x < 2 ? pen : y == 1 && x >= 2 ? 0 : 0x0707;
            EXPECT_EQ(PixelValue(strip, 2, x, y), expected) << x << "," << y;
        }
    }
    // Two drags were two steps. The image is fetched again afterwards instead of reading through
    // the view taken before the undo.
    trigger("Undo1");
    trigger("Undo1");
    EXPECT_EQ(PixelValue(form->Editor().CurrentSFT()->Images.Get(0), 2, 0, 0), 0x0707);
    EXPECT_FALSE(form->isWindowModified());
}

// The sample's background is a palette entry, which a 16-bit font's colours do not use: greyed,
// saying why, and back for an 8-bit font.
TEST_F(WorkbenchTest, TheSampleBackgroundIsGreyedForASixteenBitFont) {
    testing::WriteFontFixture(path("deep.sft"), 16, false);
    create();
    auto* background = find<QSpinBox>("SampleBackground");
    EXPECT_TRUE(background->isEnabled());
    dialogs.FileAnswers.push_back(path("deep.sft"));
    trigger("Open1");
    EXPECT_FALSE(background->isEnabled());
    EXPECT_EQ(background->toolTip(), "A 16-bit font's pixels are colours: there is no palette index to draw its text on");
    openStrip();
    EXPECT_TRUE(background->isEnabled());
    EXPECT_EQ(background->toolTip(), "The palette index behind the text");
}

TEST_F(WorkbenchTest, TouchUpsARenderCannotFitAreReportedAndCanBeDropped) {
    create();
    dialogs.TemplateAnswers.push_back(0);  // digits
    trigger("New1");
    zoomTo(2);
    QAction* drop = find("DropAside1");
    EXPECT_FALSE(drop->isEnabled());
    const TSFTFile& font = *form->Editor().CurrentSFT();
    // Copied, because the offset is that of the first rendering, before the font change below
    // replaces the strip.
    const TSFTCharDef zero = font.Tables.Get(0).Defs.Get(0);
    find("DrawPixels1")->trigger();
    // One pixel is cleared and another one is set, both inside the cell of the digit 0, so they
    // belong to one glyph.
    drag(2, {{zero.XOffset, 0}}, Qt::RightButton);
    drag(2, {{zero.XOffset + 1, 1}}, Qt::LeftButton);
    ASSERT_FALSE(form->Editor().GlyphEdits().Empty());

    // Twice the size: every cell changes size, the touch-up waits aside and is named.
    dialogs.FontAnswers.push_back(TChosenFont{TestFontFamily(), 24, false, false});
    // The first rendering used size 12 from the settings. At 24 the cell of the digit 0 has other
    // dimensions, so its touch-up can't be applied and is set aside, not discarded.
    trigger("ChangeFont1");
    ASSERT_FALSE(form->Editor().AsideEdits().Empty());
    auto* report = find<QLabel>("SBarReport");
    EXPECT_TRUE(report->toolTip().contains("no longer fit")) << report->toolTip().toStdString();
    EXPECT_TRUE(drop->isEnabled());

    drop->trigger();
    EXPECT_TRUE(form->Editor().AsideEdits().Empty());
    EXPECT_FALSE(report->toolTip().contains("no longer fit"));
    EXPECT_FALSE(drop->isEnabled());
    // Takes back the dropping only, so the set-aside touch-up returns while the font is still at
    // 24.
    trigger("Undo1");
    EXPECT_TRUE(drop->isEnabled()) << "dropping is a step too";
    // Back at the first size, the touch-up fits again.
    trigger("Undo1");
    // The second undo takes back the font change. With the old cell size restored, the touch-up
    // moves from the set-aside edits back to the active ones.
    EXPECT_TRUE(form->Editor().AsideEdits().Empty());
    EXPECT_FALSE(form->Editor().GlyphEdits().Empty());
    EXPECT_FALSE(report->toolTip().contains("no longer fit"));
}

}  // namespace
}  // namespace kerravel

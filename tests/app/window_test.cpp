// The main window driven by its widgets' object names, with scripted dialogs.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollArea>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "kerravel_fakes_qt.h"
#include "kerravel_build_config.h"
#include "kerravel_dialogs.h"
#include "kerravel_game_check.h"
#include "kerravel_glyph_view.h"
#include "kerravel_main.h"
#include "kerravel_palette.h"
#include "kerravel_palette_image.h"
#include "kerravel_registry.h"
#include "font_tools_qt.h"

namespace kerravel {
namespace {

using testing::PathIn;
using testing::TRecordingDesktop;
using testing::TScriptedDialogs;
using testing::TestFontFamily;
using testing::WriteCMPFixture;
using testing::WriteFontFixture;

// Builds the real main window and works it as a user would, then compares titles, status labels,
// menus, the dialogs' log and the stored settings. A test first fills settings and queues its
// answers in dialogs, then calls create(), and after that acts through trigger(), click(),
// release() or events sent to the form. The window works on the fixture's own settings, so what it
// writes back can be read there directly. The tests at the end need no window: they run the
// editor's help command and the real desktop class to see where the manual is looked for.
class WindowTest : public ::testing::Test {
protected:
    // A fatal failure here makes googletest skip the test body, so the tests need not check the
    // folder again. Font name and size are fixed because the second status panel shows both.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        settings.FontName = TestFontFamily();
        settings.FontSize = 12;
    }

    // May be called again within a test. The new window is built before the assignment destroys
    // the old one, which goes without close(), and pointers that find() gave for the old window
    // are dangling afterwards.
    TKerravelForm& create(QSize screen = QSize(1024, 768)) {
        form = std::make_unique<TKerravelForm>(settings, dialogs, fonts, desktop, screen);
        return *form;
    }

    // Looks for the name at any depth below the form and needs the exact class or a base of it, so
    // a QMenu and its QAction are told apart by type. A missing name fails the test without
    // stopping it and returns null, so callers that go on must check.
    template <typename T = QAction>
    T* find(const char* name) {
        T* found = form->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void trigger(const char* name) {
        if (QAction* action = find(name)) {
            action->trigger();
        }
    }
    // QAbstractButton::click() does nothing on a disabled button, so a greyed button shows up as a
    // missing effect and not as a failure here.
    void click(const char* name) {
        if (auto* button = find<QToolButton>(name)) {
            button->click();
        }
    }
    // The title as Qt hands it to the window system: "*" in the marker's place while modified.
    QString title() const {
        return QString(form->windowTitle()).replace("[*]", form->isWindowModified() ? "*" : "");
    }
    // Panel 0 names the source of the palette and any other index gives the panel that describes
    // the font. The label is used unchecked, so this needs a created form.
    QString panel(int index) { return find<QLabel>(index == 0 ? "SBarPanel0" : "SBarPanel1")->text(); }
    QMenu* reopen() { return find<QMenu>("Reopen1"); }
    // Takes coordinates in the grid's own pixels. The event goes straight to the widget with no
    // press before it, so points outside the grid, even negative ones, reach its handler too. The
    // button state after the release is NoButton, as Qt reports it.
    void release(int x, int y) {
        auto* grid = find<TPaletteImage>("PaletteImage");
        QMouseEvent event(QEvent::MouseButtonRelease, QPointF(x, y), grid->mapToGlobal(QPointF(x, y)),
                          Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid, &event);
    }
    std::string path(const std::string& name) const { return PathIn(dir, name); }
    // Objects given to deleteLater() wait for an event loop, and these tests call no exec(). The
    // null receiver carries out the waiting deletions of all objects.
    void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QTemporaryDir dir;
    TSettings settings;
    TScriptedDialogs dialogs;
    TRecordingDesktop desktop;
    TQtFontTools fonts;
    // Declared last and so destroyed first, while the settings, dialogs, fonts and desktop it was
    // built on still exist.
    std::unique_ptr<TKerravelForm> form;
};

// ---- layout ----------------------------------------------------------------------------------

TEST_F(WindowTest, MenusHoldEveryItemInOrderWithItsCaption) {
    create();
    struct Item {
        const char* Name;
        const char* Caption;    // empty for a separator
        const char* Shortcuts;  // in portable text, "; " between two; empty for none
        bool Checkable = false;
    };
    // The described items in their order, with the workbench's beside them: Save before Save As,
    // zoom, grid and sample after Information and Code Page, and standard shortcuts beside the
    // accelerators; the recipes beside Open and Save As, Rendering after Include Palette, the
    // characters after it, each with an accelerator of its own.
    // A separator is checked as the line a user sees in its place, not by its object name.
    const Item line{"", "", ""};
    // Each pair holds the object name of a QMenu and its items from top to bottom. A submenu is
    // listed by the name of its action, so Reopen1Item stands here while the menu behind it is
    // found as Reopen1.
    const std::vector<std::pair<const char*, std::vector<Item>>> menus = {
        {"File1",
         {{"New1", "&New...", "Ctrl+N"}, line, {"Open1", "&Open...", "Ctrl+O"},
          {"OpenRecipe1", "Open Re&cipe...", ""}, {"LoadPalette1", "&Load Palette...", ""},
          {"BuiltInPalette1", "Built-in Pale&tte", ""},
          {"Reopen1Item", "&Reopen", ""}, line, {"Save1", "&Save", "Ctrl+S"},
          {"SaveAs1", "Save &As...", "Ctrl+Shift+S"}, {"SaveRecipe1", "Save Reci&pe...", ""},
          {"ExportAsBMP1", "Export As &BMP...", "Ctrl+E"}, {"ImportStripImage1", "&Import Strip Image...", ""},
          line, {"Exit1", "&Exit", "Ctrl+Q"}}},
        {"Edit1",
         {{"ChangeFont1", "&Change Font...", ""}, {"IncludePalette1", "&Include Palette", ""},
          {"Rendering1", "Re&ndering...", ""}, line,
          {"AddCharacters1", "Add C&haracters...", ""}, {"RemoveCharacters1", "Re&move Characters...", ""},
          line, {"Undo1", "&Undo", "Ctrl+Z"}, {"Redo1", "&Redo", "Ctrl+Shift+Z; Ctrl+Y"}, line,
          {"DrawPixels1", "&Draw Pixels", "D", true}, {"DropAside1", "Drop Edits &Aside", ""}}},
        {"View1",
         {{"Information1", "Information...", "Ctrl+I"}, {"Check1", "Chec&k", ""}, {"CodePage1Item", "Code &Page", ""},
          line,
          {"ZoomIn1", "Zoom &In", "Ctrl++; Ctrl+="}, {"ZoomOut1", "Zoom &Out", "Ctrl+-"},
          {"ActualSize1", "&Actual Size", "Ctrl+0"}, line, {"CellGrid1", "&Cell Grid", "Ctrl+G", true},
          {"SampleText1", "&Sample Text", "Ctrl+T", true}, line, {"CompareWith1", "Co&mpare With...", ""}}},
        {"Help1",
         {{"Contents1", "&Contents", "F1"}, line, {"EmailQuorrin1", "&Email Quorrin", ""},
          {"VelmoorHomePage1", "&Velmoor Web Site", ""}, {"CorvessaWebSite1", "Corvessa &Web Site", ""},
          line, {"About1", "&About...", ""}}},
    };
    const QList<QAction*> bar = form->menuBar()->actions();
    // Fatal, because the loop below indexes this list by menu number. The item counts are asserted
    // for the same reason.
    ASSERT_EQ(bar.size(), 4);
    const char* captions[] = {"&File", "&Edit", "&View", "&Help"};
    for (std::size_t m = 0; m < menus.size(); ++m) {
        auto* menu = find<QMenu>(menus[m].first);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(bar[static_cast<int>(m)]->menu(), menu);
        EXPECT_EQ(menu->title(), captions[m]);
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(static_cast<std::size_t>(actions.size()), menus[m].second.size()) << menus[m].first;
        for (std::size_t i = 0; i < menus[m].second.size(); ++i) {
            // Checks both directions: a separator where an item is expected fails just as an item
            // in a separator's place does.
            const Item& item = menus[m].second[i];
            EXPECT_EQ(actions[static_cast<int>(i)]->isSeparator(), std::string(item.Caption).empty())
                << menus[m].first << " " << i;
            if (!std::string(item.Caption).empty()) {
                QAction* action = actions[static_cast<int>(i)];
                EXPECT_EQ(action->objectName(), item.Name);
                EXPECT_EQ(action->text(), item.Caption);
                // Joins the shortcuts in the order the action holds them, so a swapped primary key
                // fails too: Redo gives "Ctrl+Shift+Z; Ctrl+Y".
                QStringList keys;
                for (const QKeySequence& keySequence : action->shortcuts()) {
                    keys << keySequence.toString(QKeySequence::PortableText);
                }
                EXPECT_EQ(keys.join("; "), item.Shortcuts) << item.Name;
                EXPECT_EQ(action->isCheckable(), item.Checkable) << item.Name;
            }
        }
    }
    EXPECT_FALSE(find("IncludePalette1")->isCheckable());
}

// Alt and a letter must lead to one item: a second item with the same letter takes the key from it.
TEST_F(WindowTest, EveryMenuHasUniqueMnemonics) {
    // The ampersand in the file name tests the Reopen submenu as well: the menu shows it doubled,
    // and a doubled one must not count as a mnemonic.
    settings.RecentFiles = {path("a&b.sft"), path("c.sft"), "", "", ""};
    create();
    // Returns the lower-case letter after the first single ampersand, or a null QChar if there is
    // none. "Open Re&cipe..." gives 'c'. In "a&&b.sft" the pair is skipped as a literal ampersand,
    // so nothing is found. One at the very end has no letter after it and is ignored.
    auto mnemonic = [](const QString& text) -> QChar {
        for (int i = 0; i + 1 < text.size(); ++i) {
            if (text[i] == '&') {
                if (text[i + 1] != '&') {
                    return text[i + 1].toLower();
                }
                ++i;
            }
        }
        return QChar();
    };
    std::vector<QMenu*> menus;
    for (QAction* action : form->menuBar()->actions()) {
        menus.push_back(action->menu());
    }
    ASSERT_EQ(menus.size(), 4U);
    std::size_t walked = 0;
    // Goes by index because submenus are appended to the vector during the walk, which could
    // invalidate iterators. They are then walked after the four top menus.
    for (std::size_t m = 0; m < menus.size(); ++m) {
        // Fresh for each menu: letters must differ within one menu, while two menus may use the
        // same one.
        std::map<QChar, QString> taken;
        for (QAction* action : menus[m]->actions()) {
            if (action->menu() != nullptr) {
                menus.push_back(action->menu());
            }
            const QChar key = mnemonic(action->text());
            if (action->isSeparator() || key.isNull()) {
                continue;
            }
            ++walked;
            // emplace() keeps the entry already there, so on a clash place still holds the earlier
            // caption and the message can name both.
            const auto [place, added] = taken.emplace(key, action->text());
            EXPECT_TRUE(added) << menus[m]->title().toStdString() << ": '" << action->text().toStdString()
                               << "' and '" << place->second.toStdString() << "' share " << QString(key).toStdString();
        }
    }
    // The four menus and their submenus (Reopen, Code Page) were all walked.
    EXPECT_GE(menus.size(), 6U);
    // Guards against a walk that passes because it found hardly any mnemonics to compare.
    EXPECT_GE(walked, 30U);
    // The described accelerators keep their letters.
    EXPECT_EQ(find("ChangeFont1")->text(), "&Change Font...");
    EXPECT_EQ(find("Contents1")->text(), "&Contents");
}

TEST_F(WindowTest, ToolBarButtonsCarryTheirTips) {
    create();
    auto* toolBar = find<QToolBar>("ToolBar1");
    ASSERT_NE(toolBar, nullptr);
    const std::pair<const char*, const char*> buttons[] = {
        {"SpeedButton1", "New font"},   {"BNFontOpen", "Open font"},
        {"BNSave", "Save font"},        {"BNFont", "Change font"},
        {"BNInformation", "Show Font Imformation"}, {"BNHelp", "Show Help Contents"},
        // The pen shows its action's tip: without a font, why it is greyed.
        {"BNDrawPixels", "Needs a font: File > New (Ctrl+N) makes one from a template, File > Open (Ctrl+O) opens one"},
    };
    for (const auto& [name, tip] : buttons) {
        auto* button = find<QToolButton>(name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolTip(), tip);
        EXPECT_TRUE(button->autoRaise());
        EXPECT_FALSE(button->icon().isNull()) << name;
        EXPECT_EQ(button->size(), QSize(22, 22));
    }
    // A gap of 5 pixels leads; dividers ("-") part the groups.
    const QList<QAction*> actions = toolBar->actions();
    ASSERT_FALSE(actions.isEmpty());
    // The gap is a bare widget at the front of the bar, so it must exist as a widget and must not
    // be a tool button.
    QWidget* gap = toolBar->widgetForAction(actions.first());
    ASSERT_NE(gap, nullptr);
    EXPECT_EQ(qobject_cast<QToolButton*>(gap), nullptr);
    EXPECT_EQ(gap->width(), 5);
    QStringList order;
    // Spells the bar as a list of names, leaving out the gap checked above. A separator becomes
    // "-". An action without a name stands for a widget put on the bar, so the widget's name is
    // taken; otherwise the action's own name counts.
    for (QAction* action : actions.mid(1)) {
        QWidget* widget = toolBar->widgetForAction(action);
        order << (action->isSeparator()                                  ? QString("-")
                  : action->objectName().isEmpty() && widget != nullptr ? widget->objectName()
                                                                          : action->objectName());
    }
    EXPECT_EQ(order, (QStringList{"SpeedButton1", "BNFontOpen", "BNSave", "-", "BNFont", "BNInformation", "-", "BNHelp",
                                  "-", "BNDrawPixels"}));
    // Button and menu item share one action, so checked state, enabling and tip cannot differ
    // between them.
    EXPECT_EQ(find<QToolButton>("BNDrawPixels")->defaultAction(), find("DrawPixels1"));
}

TEST_F(WindowTest, ClientAreaHoldsViewGridAndStatusPanels) {
    create();
    auto* scroll = find<QScrollArea>("ScrollBox1");
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->widget(), find<TGlyphView>("FontImage"));
    auto* bottom = find<QWidget>("Panel1");
    auto* grid = find<TPaletteImage>("PaletteImage");
    ASSERT_TRUE(bottom && grid);
    EXPECT_EQ(grid->parentWidget(), bottom);
    // 32 columns by 8 rows of 10 pixel cells, one for each of the 256 palette entries. With the
    // grid 3 pixels down, 3 + 80 leaves one pixel of the panel's 84 below it.
    EXPECT_EQ(grid->size(), QSize(320, 80));
    EXPECT_EQ(grid->pos(), QPoint(0, 3));
    EXPECT_EQ(bottom->height(), 84);
    auto* bar = find<QStatusBar>("SBar");
    ASSERT_NE(bar, nullptr);
    // QMainWindow::statusBar() creates a bar when none is set, so the comparison shows that SBar
    // is really the window's own.
    EXPECT_EQ(form->statusBar(), bar);
    EXPECT_EQ(panel(0), "uicolormap.cmp");
    EXPECT_EQ(panel(1), QString::fromStdString(TestFontFamily() + ", 12 Point"));
    EXPECT_GE(find<QLabel>("SBarPanel0")->minimumWidth(), 90);
}

TEST_F(WindowTest, TheGridShowsTheDefaultPaletteCellByCell) {
    create();
    const QImage& picture = find<TPaletteImage>("PaletteImage")->Picture();
    const TPalette& palette = DefaultPalette();
    for (int i : {0, 1, 31, 32, 63, 200, 255}) {
        // Entry 200 lies in column 200 % 32 = 8 and row 200 / 32 = 6, so its cell starts at (80,
        // 60) and its colour is at bytes 600 to 602 of the palette.
        const int x = (i % 32) * 10;
        const int y = (i / 32) * 10;
        const auto entry = 3 * static_cast<std::size_t>(i);
        // The first and the last pixel of the cell must both have the colour, so a border or a
        // cell shifted by one pixel fails.
        for (const QPoint& at : {QPoint(x, y), QPoint(x + 9, y + 9)}) {
            const QColor c = picture.pixelColor(at);
            EXPECT_EQ(c.red(), palette[entry]) << i;
            EXPECT_EQ(c.green(), palette[entry + 1]) << i;
            EXPECT_EQ(c.blue(), palette[entry + 2]) << i;
        }
    }
}

// ---- start and close -------------------------------------------------------------------------

TEST_F(WindowTest, StartsAtTheClampedPlacement) {
    struct Case {
        QRect Stored;
        QRect Expected;
    };
    const int w = kDesignFormWidth;
    const int h = kDesignFormHeight;
    // In order: a size below the design size grows to it, a left edge off the screen moves to 0, a
    // window reaching past the right edge is pushed back to end at 1024, and a width above the
    // screen's is cut to 1024 while the height of 300 is kept.
    const Case cases[] = {{QRect(0, 0, 100, 50), QRect(0, 0, w, h)},
                          {QRect(-40, 0, w, h), QRect(0, 0, w, h)},
                          {QRect(900, 0, w, h), QRect(1024 - w, 0, w, h)},
                          {QRect(0, 0, 1200, 300), QRect(0, 0, 1024, 300)}};
    for (const Case& c : cases) {
        settings.FormLeft = c.Stored.x();
        settings.FormTop = c.Stored.y();
        settings.FormWidth = c.Stored.width();
        settings.FormHeight = c.Stored.height();
        create(QSize(1024, 768));
        EXPECT_EQ(form->geometry(), c.Expected);
        // The corrected placement is written back to the settings when the window is built, not
        // just at close.
        EXPECT_EQ(QRect(settings.FormLeft, settings.FormTop, settings.FormWidth, settings.FormHeight), c.Expected);
        EXPECT_EQ(title(), "Kerravel");
    }
}

TEST_F(WindowTest, AFirstStartOpensCentredWithAHintInTheEmptyView) {
    for (const QSize screen : {QSize(1280, 800), QSize(1920, 1080)}) {
        // Starts the second pass from fresh settings, since building a window writes its placement
        // into them and the first pass would otherwise leave a stored position behind.
        settings = TSettings();
        settings.FontName = TestFontFamily();
        settings.FirstStart = true;
        create(screen);
        EXPECT_GE(form->width(), 900);
        EXPECT_GE(form->height(), 600);
        // QRect::center() rounds down because right and bottom are the last pixels inside: a 1280
        // by 800 screen gives (639, 399). Both sides go through the same rounding.
        EXPECT_EQ(form->geometry().center(), QRect(QPoint(0, 0), screen).center());
        EXPECT_EQ(find<TGlyphView>("FontImage")->Message(),
                  "File > New (Ctrl+N) makes a font from a template;\nFile > Open (Ctrl+O) opens one");
    }
    dialogs.TemplateAnswers.push_back(5);
    trigger("New1");
    EXPECT_EQ(find<TGlyphView>("FontImage")->Message(), "") << "a font is there to see";
}

// The window is never shown: QWidget::close() sends the close event to a hidden window too, and
// that is where placement and font are stored.
TEST_F(WindowTest, CloseWritesPlacementAndFont) {
    create();
    form->setGeometry(10, 20, 400, 300);
    dialogs.FontAnswers.push_back(TChosenFont{"Some Face", 17, true, false});
    click("BNFont");
    EXPECT_TRUE(form->close());
    EXPECT_EQ(QRect(settings.FormLeft, settings.FormTop, settings.FormWidth, settings.FormHeight),
              QRect(10, 20, 400, 300));
    EXPECT_FALSE(settings.FormMaximized);
    EXPECT_EQ(settings.FontName, "Some Face");
    EXPECT_EQ(settings.FontSize, 17);
    // Face and size of the answer are expected in the settings, while this flag is expected to
    // stay false although the answer sets the first of its two style flags.
    EXPECT_FALSE(settings.FontBold);
}

// While maximized the window's geometry is that of the screen. Storing it would lose the size to
// return to, so the close records the state and leaves the four numbers read at start alone.
TEST_F(WindowTest, ClosingMaximizedKeepsThePlacementReadAtStart) {
    settings.FormLeft = 30;
    settings.FormTop = 40;
    settings.FormWidth = 500;
    settings.FormHeight = 400;
    create();
    form->show();
    form->setWindowState(Qt::WindowMaximized);
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(settings.FormMaximized);
    EXPECT_EQ(QRect(settings.FormLeft, settings.FormTop, settings.FormWidth, settings.FormHeight),
              QRect(30, 40, 500, 400));
}

TEST_F(WindowTest, StoredMaximizedStateOpensMaximized) {
    settings.FormMaximized = true;
    create();
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
}

TEST_F(WindowTest, AFailedSaveStopsTheClose) {
    create();
    form->show();
    dialogs.TemplateAnswers.push_back(5);
    click("SpeedButton1");
    ASSERT_TRUE(form->Editor().Modified());
    // Answers are queued before the close that asks for them: Yes to saving, then a file name in a
    // folder that does not exist, so the write fails with ENOENT.
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::Yes);
    dialogs.FileAnswers.push_back(path("missing-folder/x.sft"));
    const std::int32_t leftBefore = settings.FormLeft;
    // Gives the window a position that differs from the stored one. If the refused close had
    // written the placement, FormLeft would have changed.
    form->move(77, 66);
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(dialogs.Log.back(), "message:Cannot save x.sft: " + std::string(std::strerror(ENOENT)));
    EXPECT_TRUE(form->Editor().CurrentSFT());
    EXPECT_TRUE(form->Editor().Modified());
    EXPECT_EQ(settings.FormLeft, leftBefore);

    // The document is still modified, so each further close asks again. Cancel keeps the window
    // open, while No drops the changes and lets it close, after which the editor holds no font.
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::Cancel);
    EXPECT_FALSE(form->close());
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->Editor().CurrentSFT());
}

TEST_F(WindowTest, ExitClosesLikeTheCloseBox) {
    create();
    form->show();
    trigger("Exit1");
    EXPECT_FALSE(form->isVisible());
    // Without a modified document there is nothing to ask, so leaving by the menu shows no dialog.
    EXPECT_TRUE(dialogs.Log.empty());
}

// ---- documents in the window -----------------------------------------------------------------

TEST_F(WindowTest, NewShowsTheRenderedStrip) {
    create();
    dialogs.TemplateAnswers.push_back(5);
    trigger("New1");
    EXPECT_EQ(title(), "Kerravel - msgfont.sft*");
    auto* image = find<TGlyphView>("FontImage");
    const TBMImageView strip = form->Editor().CurrentSFT()->Images.Get(0);
    EXPECT_EQ(QSize(image->Source().Width, image->Source().Height), QSize(strip.Width, strip.Height));
    // At the default zoom the strip is shown at its size.
    EXPECT_EQ(image->Zoom(), 1);
    EXPECT_EQ(image->ContentSize(), QSize(strip.Width, strip.Height));
}

TEST_F(WindowTest, ChangeFontOnALoadedFontChangesOnlyTheStatusPanel) {
    WriteFontFixture(path("loaded.sft"), 16, false);
    create();
    dialogs.FileAnswers.push_back(path("loaded.sft"));
    click("BNFontOpen");
    auto* image = find<TGlyphView>("FontImage");
    // Kept to compare addresses later: the same pixel buffer after the font change means the strip
    // of the opened file was not rendered anew.
    const std::uint8_t* shown = image->Source().Top;
    EXPECT_EQ(QSize(image->Source().Width, image->Source().Height), QSize(4, 3));

    dialogs.FontAnswers.push_back(TChosenFont{TestFontFamily(), 9, true, true});
    trigger("ChangeFont1");
    EXPECT_EQ(panel(1), QString::fromStdString(TestFontFamily() + ", 9 Point, Bold, Italic"));
    EXPECT_EQ(panel(0), "uicolormap.cmp");
    EXPECT_EQ(image->Source().Top, shown) << "the picture was not replaced";
    EXPECT_EQ(title(), "Kerravel - loaded.sft");
    EXPECT_FALSE(form->Editor().Modified());
}

TEST_F(WindowTest, GridReleasesSelectCellsAndStayInRange) {
    create();
    // Index is row times 32 plus column after the point is clamped to the grid. (0, 10) is row 1,
    // column 0 and gives 32; (50, -20) is clamped to y 0 and gives column 5; (400, 90) ends in the
    // last cell, 7 * 32 + 31 = 255.
    const struct {
        int X, Y, Index;
    } cases[] = {{0, 0, 0}, {9, 9, 0}, {10, 0, 1}, {0, 10, 32}, {319, 79, 255}, {-7, -7, 0}, {400, 90, 255}, {50, -20, 5}};
    for (const auto& c : cases) {
        release(c.X, c.Y);
        EXPECT_EQ(form->Editor().SelectedColor(), c.Index) << c.X << "," << c.Y;
    }
    EXPECT_TRUE(dialogs.Log.empty());
}

TEST_F(WindowTest, APaletteFileRedrawsGridAndNamesItsSource) {
    WriteCMPFixture(path("sky.cmp"), 0x80);
    create();
    dialogs.FileAnswers.push_back(path("sky.cmp"));
    trigger("LoadPalette1");
    EXPECT_EQ(panel(0), "sky.cmp");
    // The point lies in the last cell, which covers x 310 to 319 and y 70 to 79, so the new
    // palette must have reached entry 255.
    EXPECT_EQ(find<TPaletteImage>("PaletteImage")->Picture().pixelColor(315, 75), QColor(0x80, 0x80, 0x80));
    // A palette enters the Reopen list just as a font does.
    ASSERT_EQ(reopen()->actions().size(), 1);
    EXPECT_EQ(reopen()->actions().front()->text(), QString::fromStdString(path("sky.cmp")));
}

TEST_F(WindowTest, AboutAndInformationGoThroughTheDialogs) {
    create();
    trigger("About1");
    trigger("Information1");  // no document: nothing
    click("BNInformation");
    dialogs.TemplateAnswers.push_back(0);
    trigger("New1");
    click("BNInformation");
    // Five actions leave three entries: both ways to Information are silent until New has made a
    // font. Template 0 yields amonums.sft.
    EXPECT_EQ(dialogs.Log, (std::vector<std::string>{"about", "template", "info:amonums.sft"}));
}

// View > Check lists what the games trip over in Information and counts it in the status bar;
// Remove Characters asks before the default character goes.
TEST_F(WindowTest, CheckAndTheDefaultCharacterGoThroughTheDialogs) {
    // Builds a font whose tables cover 65 to 66 and 66 to 66, so character 66 is listed twice.
    // Both of its entries are equal, and the check counts it all the same.
    TSFTFile font;
    font.Header.SetHeaderParam3(65);
    font.AddCharTable(65, 66);
    font.AddCharTable(66, 66);
    font.Tables.Get(0).Defs.Get(0).Width = 2;
    font.Tables.Get(0).Defs.Get(1) = {2, 2};
    font.Tables.Get(1).Defs.Get(0) = {2, 2};
    font.Images.Add(TBMImage{4, 2, std::vector<std::uint8_t>(8, 0)});
    font.SaveToFile(path("twice.sft"));
    create();
    EXPECT_FALSE(find("Check1")->isEnabled());
    dialogs.FileAnswers.push_back(path("twice.sft"));
    trigger("Open1");
    ASSERT_TRUE(find("Check1")->isEnabled());
    trigger("Check1");
    EXPECT_EQ(find<QLabel>("SBarNotice")->text(), "Check: 1 problem a game trips over in twice.sft");
    ASSERT_EQ(dialogs.InfoReports.size(), 1U);
    EXPECT_EQ(ReportLines(dialogs.InfoReports[0]),
              std::vector<std::string>{"1 character is in two tables; the games use the first and never the later "
                                       "one: 66 B"});

    // Cleared so that the count of two below covers the removal alone: the dialog that chooses the
    // characters and the question about the default one.
    dialogs.Log.clear();
    dialogs.RemoveCharsAnswers.push_back(std::vector<std::uint8_t>{65});
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
    trigger("RemoveCharacters1");
    ASSERT_EQ(dialogs.Log.size(), 2U);
    // Compares the beginning of the message, leaving its further wording free. The No answer must
    // then leave the font unmodified.
    EXPECT_EQ(dialogs.Log[1].rfind("confirm:Character 65 A is the font's default character", 0), 0U) << dialogs.Log[1];
    EXPECT_FALSE(form->isWindowModified());
    // 65 and 66 are all the characters the font has. Removing both is refused with an error and
    // changes nothing, since a font must keep at least one.
    dialogs.RemoveCharsAnswers.push_back(std::vector<std::uint8_t>{65, 66});
    trigger("RemoveCharacters1");
    EXPECT_EQ(dialogs.Log.back(), "error:" + std::string(kLastCharacterText) + ".");
    EXPECT_FALSE(form->isWindowModified());
    EXPECT_TRUE(dialogs.ScriptUsed());
}

// ---- Reopen ----------------------------------------------------------------------------------

TEST_F(WindowTest, ReopenMirrorsTheListAndStartsDisabledWhenEmpty) {
    create();
    EXPECT_TRUE(reopen()->actions().isEmpty());
    EXPECT_FALSE(reopen()->menuAction()->isEnabled());

    // Empty slots between the entries are passed over and the order is kept, so five slots give
    // three items.
    settings.RecentFiles = {"/x/a.sft", "", "/x/b.cmp", "", "/x/c.pal"};
    create();
    const QList<QAction*> items = reopen()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), "/x/a.sft");
    EXPECT_EQ(items[1]->text(), "/x/b.cmp");
    EXPECT_EQ(items[2]->text(), "/x/c.pal");
    EXPECT_TRUE(reopen()->menuAction()->isEnabled());
}

TEST_F(WindowTest, ReopeningAnEntryMovesItToTheTopAndRebuildsTheMenu) {
    WriteFontFixture(path("one.sft"), 8, false);
    WriteFontFixture(path("two.sft"), 8, false);
    settings.RecentFiles = {path("one.sft"), path("two.sft"), "", "", ""};
    create();
    // QPointer turns null when its object is deleted, so it can show that the rebuilt menu really
    // got rid of the old action instead of leaving it behind.
    QPointer<QAction> second = reopen()->actions().at(1);
    second->trigger();
    // The action is still present while its own signal is being handled, and its deletion waits
    // until this call. The menu is read again afterwards, because the old items are gone.
    flushDeletes();
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(title(), "Kerravel - two.sft");
    const QList<QAction*> items = reopen()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QString::fromStdString(path("two.sft")));
    EXPECT_EQ(items[1]->text(), QString::fromStdString(path("one.sft")));
}

TEST_F(WindowTest, AnAmpersandInAPathIsShownAndOpenedAsIs) {
    const std::string odd = path("R&D.sft");
    WriteFontFixture(odd, 8, false);
    settings.RecentFiles = {odd, "", "", "", ""};
    create();
    QAction* item = reopen()->actions().front();
    // The doubling is for display, as a single ampersand would be taken for a mnemonic. The file
    // must be opened and remembered by its plain path, and the empty second slot shows that it was
    // not listed twice.
    EXPECT_EQ(item->text(), QString::fromStdString(path("R&&D.sft")));
    item->trigger();
    flushDeletes();
    EXPECT_TRUE(dialogs.Log.empty());
    EXPECT_EQ(title(), "Kerravel - R&D.sft");
    EXPECT_EQ(settings.RecentFiles[0], odd);
    EXPECT_EQ(settings.RecentFiles[1], "");
}

TEST_F(WindowTest, AMissingEntryIsReportedAndKeepsItsPlace) {
    WriteFontFixture(path("here.sft"), 8, false);
    settings.RecentFiles = {path("here.sft"), path("gone.sft"), "", "", ""};
    create();
    // The second entry is the missing one. A failed open must neither move it to the top nor drop
    // it, and no font becomes current.
    reopen()->actions().at(1)->trigger();
    flushDeletes();
    EXPECT_EQ(dialogs.Log, std::vector<std::string>{"message:Cannot open gone.sft"});
    ASSERT_EQ(reopen()->actions().size(), 2);
    EXPECT_EQ(reopen()->actions().at(1)->text(), QString::fromStdString(path("gone.sft")));
    EXPECT_EQ(title(), "Kerravel");
}

// ---- drop and command line -------------------------------------------------------------------

TEST_F(WindowTest, ADroppedFontOpensAndOtherFilesAreRefused) {
    WriteFontFixture(path("dropped.sft"), 8, false);
    WriteCMPFixture(path("colors.cmp"), 1);
    create();
    // The caller owns the result. Drag and drop events keep just a pointer to the data, so the
    // unique_ptr holding it must outlive them.
    auto mime = [](const std::string& file) {
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
        return data;
    };
    std::unique_ptr<QMimeData> cmp(mime(path("colors.cmp")));
    // No drop follows for the palette: a window that refuses the enter event gets none from Qt in
    // a real drag.
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, cmp.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());

    std::unique_ptr<QMimeData> sft(mime(path("dropped.sft")));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, sft.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    // Sent after the accepted enter event, in the order a real drag has, and with the same data.
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, sft.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &drop);
    EXPECT_EQ(title(), "Kerravel - dropped.sft");
    EXPECT_FALSE(form->Editor().Modified());
}

TEST_F(WindowTest, AFontOnTheCommandLineAsksBeforeReplacingChanges) {
    WriteFontFixture(path("given.sft"), 8, false);
    create();
    dialogs.TemplateAnswers.push_back(5);
    trigger("New1");
    // Cancel must leave the new font in place with its changes. The same call answered with No
    // then replaces it, so the outcome hangs on the answer alone.
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::Cancel);
    form->OpenFromCommandLine(QString::fromStdString(path("given.sft")));
    EXPECT_EQ(title(), "Kerravel - msgfont.sft*");
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
    form->OpenFromCommandLine(QString::fromStdString(path("given.sft")));
    EXPECT_EQ(title(), "Kerravel - given.sft");
}

// ---- help and links --------------------------------------------------------------------------

TEST_F(WindowTest, HelpButtonAndContentsOpenTheManualOrWarn) {
    desktop.Folder = dir.path().toStdString();
    create();
    click("BNHelp");
    trigger("Contents1");
    EXPECT_EQ(dialogs.Log, (std::vector<std::string>{"warning:Cannot find \"kerravel.html\"",
                                                    "warning:Cannot find \"kerravel.html\""}));
    EXPECT_TRUE(desktop.Opened.empty());

    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the click looks for it. The same window finds it now, so the earlier miss was not
    // remembered.
    std::ofstream(path("kerravel.html")) << "<html></html>";
    click("BNHelp");
    trigger("Contents1");
    const std::string opened = "document:" + path("kerravel.html");
    EXPECT_EQ(desktop.Opened, (std::vector<std::string>{opened, opened}));
}

TEST_F(WindowTest, LinksOpenTheConfiguredTargets) {
    create();
    trigger("EmailQuorrin1");
    trigger("VelmoorHomePage1");
    trigger("CorvessaWebSite1");
    // The expected targets come from the same build settings as the program's, so changing an
    // address there needs no change here. The mailto: scheme is not part of the configured
    // address.
    EXPECT_EQ(desktop.Opened, (std::vector<std::string>{std::string("url:mailto:") + KERRAVEL_EMAIL,
                                                       std::string("url:") + KERRAVEL_MAKER_URL,
                                                       std::string("url:") + KERRAVEL_COMMUNITY_URL}));
}

// The real desktop, except that it records instead of starting a browser.
class TRecordingQtDesktop : public TQtDesktop {
public:
    std::vector<std::string> Opened;
    // Returns true so that the editor takes the manual as opened and gives no warning. Finding the
    // folder is left to the real class, which is what the test below is about.
    bool OpenDocument(const std::string& path) override {
        Opened.push_back(path);
        return true;
    }
    void OpenUrl(const std::string& url) override { Opened.push_back(url); }
};

TEST(DesktopTest, TheManualIsFoundBesideTheProgramFromAnotherWorkingFolder) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString manual = QDir(programFolder).filePath("kerravel.html");
    // Remembers whether the manual had to be put there, so that one already beside the program is
    // neither overwritten nor removed at the end.
    const bool placedHere = !QFileInfo::exists(manual);
    if (placedHere) {
        std::ofstream(manual.toStdString()) << "<html></html>";
    }
    const QString before = QDir::currentPath();
    // A lookup relative to the working folder would now search an empty folder and end in a
    // warning.
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));

    TSettings settings;
    TScriptedDialogs dialogs;
    TRecordingQtDesktop desktop;
    TQtFontTools fonts;
    TEditor editor(settings, dialogs, fonts, desktop);
    EXPECT_TRUE(editor.RunCommand([&] { editor.ShowHelp(); }));

    // Restored ahead of the fatal check below, which could leave the test early. Later tests then
    // run in the usual folder, and the placed manual is gone.
    QDir::setCurrent(before);
    if (placedHere) {
        QFile::remove(manual);
    }
    EXPECT_TRUE(dialogs.Log.empty());
    ASSERT_EQ(desktop.Opened.size(), 1U);
    const QFileInfo opened(QString::fromStdString(desktop.Opened[0]));
    EXPECT_EQ(opened.fileName(), "kerravel.html");
    // Canonical paths resolve symbolic links on both sides, so a program folder reached through a
    // link still compares equal.
    EXPECT_EQ(QDir(opened.absolutePath()).canonicalPath(), QDir(programFolder).canonicalPath());
}

// An installed tree may be moved to another prefix: the manual is looked for from the program.
TEST(DesktopTest, TheInstalledManualIsLookedForFromTheProgramsFolder) {
    TQtDesktop desktop;
    // cleanPath() folds any ".." steps of the configured relative path, so the result can be
    // compared as text. The desktop's answer is brought to forward slashes for the same reason.
    const QString expected =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + "/" + KERRAVEL_DOCS_FROM_PROGRAM);
    EXPECT_EQ(QDir::fromNativeSeparators(QString::fromStdString(desktop.DocumentationFolder())), expected);
    EXPECT_TRUE(QDir::isAbsolutePath(expected));
    EXPECT_TRUE(expected.endsWith("/doc/kerravel")) << expected.toStdString();
}

}  // namespace
}  // namespace kerravel

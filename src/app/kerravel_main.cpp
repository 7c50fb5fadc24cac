/*
 * Builds the editor's main window from Qt widgets and keeps it in step with the TEditor it holds.
 * Commands from menus, buttons and the strip as a rule go through run(), which empties the message
 * area, has editor_.RunCommand do the work and then refreshes what is enabled. The editor answers
 * through EditorChanged, which sends each kind of change to the show method for it. The window
 * itself keeps the zoom, the cell table, the laid-out sample lines and the stroke being drawn, and
 * lends some of them to its views by pointer. RunEditor loads the settings, runs the window and
 * saves them afterwards.
 */
#include "kerravel_main.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QHeaderView>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "kerravel_build_config.h"
#include "kerravel_codepage.h"
#include "kerravel_glyph_view.h"
#include "kerravel_limits.h"
#include "kerravel_palette_image.h"
#include "kerravel_recent.h"
#include "kerravel_registry.h"
#include "lec_paths.h"
#include "strip_image_qt.h"

namespace kerravel {

namespace {
// fromStdString decodes UTF-8, so text and paths the editor hands over must be UTF-8 to show
// correctly.
QString qs(const std::string& text) { return QString::fromStdString(text); }

// The sample line is no taller than this on the screen; a taller one scrolls.
constexpr int kMaxSampleHeight = 160;

// A few big pixels on a slant, for a theme without a pen.
QIcon PenIcon() {
    QPixmap pixmap(16, 16);
    // A new pixmap's contents are undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Four 3 x 3 squares climb to the right: i = 0 at (2, 11), i = 3 at (11, 2). The last, red one
    // is the tip, and they stay within the 16 x 16 pixmap.
    for (int i = 0; i < 4; ++i) {
        painter.fillRect(2 + 3 * i, 11 - 3 * i, 3, 3, i == 3 ? QColor(200, 40, 40) : QColor(30, 30, 30));
    }
    return QIcon(pixmap);
}
}  // namespace

QSize PrimaryScreenSize() {
    // The room a window may take: the screen less its panels.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the design size stands in, so PlaceWindow still has an area to work
    // with.
    return screen != nullptr ? screen->availableGeometry().size() : QSize(kDesignFormWidth, kDesignFormHeight);
}

TKerravelForm::TKerravelForm(TSettings& settings, TUserDialogs& dialogs, TFontTools& fonts, TDesktop& desktop,
                             QSize screenSize, QWidget* parent)
    : QMainWindow(parent), editor_(settings, dialogs, fonts, desktop), zoom_(ClampZoom(settings.Zoom)) {
    setObjectName("KerravelForm");
    // Kerravel's own icon once installed; until then the theme's font icon.
    setWindowIcon(QIcon::fromTheme(KERRAVEL_APP_ID, QIcon::fromTheme("preferences-desktop-font",
                                                                      style()->standardIcon(QStyle::SP_DesktopIcon))));
    // The menus come first: they make DrawPixels1, which createToolBar puts on a button and
    // createClientArea ties to the strip's keys.
    createMenus();
    createToolBar();
    createClientArea();
    setAcceptDrops(true);
    // EditorChanged writes to the widgets, so the editor gets its view only once the menus, tool
    // bar and client area exist.
    editor_.SetView(this);
    // Sizing the window leads to resizeEvent, which scales the palette grid, so this has to come
    // after createClientArea.
    FormCreate(screenSize);
    // zoom_ has held the clamped setting since the initializer list; this call carries it to the
    // scroll boxes, the zoom field and the zoom items. showEditState then sets what is enabled
    // before the first command.
    setZoom(zoom_);
    showEditState();
}

// The view is taken off while the window is still whole. Otherwise the editor, a member destroyed
// after this body, would still point at a window that is being taken down.
TKerravelForm::~TKerravelForm() { editor_.SetView(nullptr); }

void TKerravelForm::FormCreate(QSize screenSize) {
    const TPlacement placement = editor_.PlaceWindow(screenSize.width(), screenSize.height());
    // The left and top place the frame, title bar included, so a window at 0, 0 can be dragged;
    // the size is the client area's.
    resize(placement.Width, placement.Height);
    move(placement.Left, placement.Top);
    // The ordinary size and place are set first and the maximized state is added on top, so the
    // window has them to go back to. The OR keeps the other state flags.
    if (editor_.Settings().FormMaximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    editor_.FormCreate();
}

// The common path of a user command. RunCommand's result is not used here, so showEditState runs
// after a failed command too. Because the message is emptied first, a hint meant to stay must be
// shown after run() returns; paintStroke needs the result and calls RunCommand itself.
void TKerravelForm::run(const std::function<void()>& command) {
    // What an earlier command said is not this one's.
    showMessage(QString());
    editor_.RunCommand(command);
    showEditState();
}

// Swaps the two labels that share the message area: with a text the notice shows and the report
// hides, with an empty one the other way round. showReport keeps to the same rule, so a new report
// does not push a message aside.
void TKerravelForm::showMessage(const QString& text) {
    SBarNotice->SetFullText(text);
    SBarNotice->setVisible(!text.isEmpty());
    SBarReport->setVisible(text.isEmpty());
}

// The command is moved into the action's handler and lives as long as the action. The name becomes
// the object name, by which findChild can find the item; the action is returned so that callers
// can add shortcuts, tips or a tick.
QAction* TKerravelForm::addMenuItem(QMenu* menu, const char* name, const char* caption,
                                    std::function<void()> command) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, [this, command = std::move(command)] { run(command); });
    menu->addAction(action);
    return action;
}

void TKerravelForm::createMenus() {
    auto addSeparator = [](QMenu* menu, const char* name) { menu->addSeparator()->setObjectName(name); };
    auto addMenu = [this](const char* name, const char* caption) {
        QMenu* menu = menuBar()->addMenu(caption);
        // QMenu hides its actions' tooltips by default; without this the reasons setAvailable
        // gives for greyed items would not show on the pointer.
        menu->setToolTipsVisible(true);
        menu->setObjectName(name);
        return menu;
    };
    // The commands below capture this alias, which names the member itself, so they stay valid
    // after the function returns, for as long as the window lives.
    TEditor& e = editor_;

    QMenu* file = addMenu("File1", "&File");
    addMenuItem(file, "New1", "&New...", [&e] { e.NewFont(); });
    addSeparator(file, "N3");
    addMenuItem(file, "Open1", "&Open...", [&e] { e.OpenFont(); });
    addMenuItem(file, "OpenRecipe1", "Open Re&cipe...", [&e] { e.OpenFontRecipe(); });
    addMenuItem(file, "LoadPalette1", "&Load Palette...", [&e] { e.OpenPalette(); });
    addMenuItem(file, "BuiltInPalette1", "Built-in Pale&tte", [&e] { e.UseBuiltInPalette(); })
        ->setStatusTip("Back to the colours Kerravel starts with (uicolormap.cmp)");
    Reopen1 = file->addMenu("&Reopen");
    Reopen1->setObjectName("Reopen1");
    Reopen1->menuAction()->setObjectName("Reopen1Item");
    // Greyed until showRecentFiles has put a file in it.
    Reopen1->menuAction()->setEnabled(false);
    addSeparator(file, "N1");
    QAction* save = addMenuItem(file, "Save1", "&Save", [&e] { e.SaveFont(); });
    QAction* saveAs = addMenuItem(file, "SaveAs1", "Save &As...", [&e] { e.SaveFontAs(); });
    QAction* saveRecipe = addMenuItem(file, "SaveRecipe1", "Save Reci&pe...", [&e] { e.SaveFontRecipe(); });
    QAction* exportAs = addMenuItem(file, "ExportAsBMP1", "Export As &BMP...", [&e] { e.ExportBitmap(); });
    // The editor is handed the image reader as a function that takes a path and the strip's size
    // and returns what ReadStripImage makes of them.
    QAction* importStrip = addMenuItem(file, "ImportStripImage1", "&Import Strip Image...",
                                       [&e] { e.OpenStripImage([](const std::string& path, const TStripSize& strip) { return ReadStripImage(path, strip); }); });
    addSeparator(file, "N2");
    auto* exit = new QAction("&Exit", this);
    exit->setObjectName("Exit1");
    // Goes straight to close() instead of through run(): closeEvent runs the question about
    // unsaved changes as a command of its own.
    connect(exit, &QAction::triggered, this, &QWidget::close);
    file->addAction(exit);

    QMenu* edit = addMenu("Edit1", "&Edit");
    addMenuItem(edit, "ChangeFont1", "&Change Font...", [&e] { e.ChangeFont(); });
    QAction* includePalette = addMenuItem(edit, "IncludePalette1", "&Include Palette", [&e] { e.IncludePalette(); });
    addMenuItem(edit, "Rendering1", "Re&ndering...", [&e] { e.ChooseRendering(); });
    // The characters a font holds, for translations.
    addSeparator(edit, "NCharacters");
    QAction* addChars = addMenuItem(edit, "AddCharacters1", "Add C&haracters...", [&e] { e.AddCharacters(); });
    QAction* removeChars =
        addMenuItem(edit, "RemoveCharacters1", "Re&move Characters...", [&e] { e.RemoveCharacters(); });

    QMenu* view = addMenu("View1", "&View");
    QAction* information = addMenuItem(view, "Information1", "Information...", [&e] { e.ShowInformation(); });
    QAction* check = addMenuItem(view, "Check1", "Chec&k", [&e] { e.CheckForGames(); });
    check->setStatusTip("What the games trip over in the font, listed in Information");
    createCodePageMenu(view);

    QMenu* help = addMenu("Help1", "&Help");
    QAction* contents = addMenuItem(help, "Contents1", "&Contents", [&e] { e.ShowHelp(); });
    addSeparator(help, "N4");
    addMenuItem(help, "EmailQuorrin1", "&Email Quorrin", [&e] { e.OpenLink(std::string("mailto:") + KERRAVEL_EMAIL); });
    addMenuItem(help, "VelmoorHomePage1", "&Velmoor Web Site", [&e] { e.OpenLink(KERRAVEL_MAKER_URL); });
    addMenuItem(help, "CorvessaWebSite1", "Corvessa &Web Site", [&e] { e.OpenLink(KERRAVEL_COMMUNITY_URL); });
    addSeparator(help, "N5");
    addMenuItem(help, "About1", "&About...", [&e] { e.ShowAbout(); });

    // Standard shortcuts beside the described accelerators.
    const std::pair<QAction*, QKeySequence> shortcuts[] = {
        {findChild<QAction*>("New1"), QKeySequence::New},     {findChild<QAction*>("Open1"), QKeySequence::Open},
        {save, QKeySequence::Save},                          {saveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {exportAs, QKeySequence(Qt::CTRL | Qt::Key_E)},      {information, QKeySequence(Qt::CTRL | Qt::Key_I)},
        {contents, QKeySequence(Qt::Key_F1)},                {exit, QKeySequence(Qt::CTRL | Qt::Key_Q)},
    };
    // New1 and Open1 were looked up by object name, and findChild gives null for a name that is
    // not there. Renaming either item means changing the table too, or this call goes through a
    // null pointer.
    for (const auto& [action, keys] : shortcuts) {
        action->setShortcut(keys);
    }
    // showEditState enables the first list while a font is open and the second while that font
    // comes from a template. These are assignments, so they must come before the two calls below,
    // which append DrawPixels1 and CompareWith1 to documentActions_.
    documentActions_ = {save, saveAs, exportAs, information, check, importStrip, includePalette, addChars, removeChars};
    templateActions_ = {saveRecipe};
    createEditMenuItems(edit);
    createWorkbenchMenus(view);
}

void TKerravelForm::createEditMenuItems(QMenu* edit) {
    edit->addSeparator()->setObjectName("N8");
    TEditor& e = editor_;
    Undo1 = addMenuItem(edit, "Undo1", "&Undo", [&e] { e.Undo(); });
    Undo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    Redo1 = addMenuItem(edit, "Redo1", "&Redo", [&e] { e.Redo(); });
    Redo1->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    edit->addSeparator()->setObjectName("N9");
    DrawPixels1 = new QAction("&Draw Pixels", this);
    DrawPixels1->setObjectName("DrawPixels1");
    DrawPixels1->setCheckable(true);
    DrawPixels1->setShortcut(QKeySequence(Qt::Key_D));
    DrawPixels1->setToolTip("Draw pixels: left button the selected colour, right button the background");
    // Listens to toggled, so the menu item, the key and the tool button all come through here. The
    // toggle runs no editor command: it only changes how the strip takes the mouse, and ticked at
    // 1x it has no effect yet, hence the hint.
    connect(DrawPixels1, &QAction::toggled, this, [this](bool on) {
        updatePen();
        if (on && !penActive()) {
            showHint("Draw Pixels works at 2x zoom and above: zoom in (Ctrl++) to draw");
        }
    });
    edit->addAction(DrawPixels1);
    // Greyed without a font. penActive() also asks whether the action is enabled, so a pen left
    // ticked rests until there is something to draw on.
    documentActions_.push_back(DrawPixels1);
    DropAside1 = addMenuItem(edit, "DropAside1", "Drop Edits &Aside", [&e] { e.DropAsideEdits(); });
    DropAside1->setStatusTip("Forget the hand edits whose characters' cells changed size");
}

void TKerravelForm::createWorkbenchMenus(QMenu* view) {
    view->addSeparator()->setObjectName("N6");
    ZoomIn1 = new QAction("Zoom &In", this);
    ZoomIn1->setObjectName("ZoomIn1");
    // On many keyboards the plus is the shifted equals key, so Ctrl+= lets zooming in work without
    // Shift.
    ZoomIn1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    connect(ZoomIn1, &QAction::triggered, this, [this] { run([this] { setZoom(ZoomedIn(zoom_)); }); });
    ZoomOut1 = new QAction("Zoom &Out", this);
    ZoomOut1->setObjectName("ZoomOut1");
    ZoomOut1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    connect(ZoomOut1, &QAction::triggered, this, [this] { run([this] { setZoom(ZoomedOut(zoom_)); }); });
    auto* actual = new QAction("&Actual Size", this);
    actual->setObjectName("ActualSize1");
    actual->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(actual, &QAction::triggered, this, [this] { run([this] { setZoom(1); }); });
    view->addActions({ZoomIn1, ZoomOut1, actual});

    view->addSeparator()->setObjectName("N7");
    CellGrid1 = new QAction("&Cell Grid", this);
    CellGrid1->setObjectName("CellGrid1");
    CellGrid1->setCheckable(true);
    // Ticked before the handler is connected, so the starting state is not sent back to the editor
    // as a change.
    CellGrid1->setChecked(editor_.Settings().CellGrid);
    CellGrid1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    connect(CellGrid1, &QAction::toggled, this, [this](bool on) { editor_.SetCellGrid(on); });
    SampleText1 = new QAction("&Sample Text", this);
    SampleText1->setObjectName("SampleText1");
    SampleText1->setCheckable(true);
    // The tick must come before the connection: the handler works on the splitter and the sample
    // panel, which createClientArea makes only later.
    SampleText1->setChecked(editor_.Settings().SampleText);
    SampleText1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(SampleText1, &QAction::toggled, this, [this](bool on) {
        editor_.SetSampleText(on);
        fitStripPane();
        // showSample leaves the line alone while it is hidden, so it is due again once it shows.
        // The comparison's caption mentions the line above it or not, depending on the same
        // setting.
        run([this] {
            showSample();
            showComparison();
        });
    });
    view->addActions({CellGrid1, SampleText1});

    view->addSeparator()->setObjectName("N10");
    TEditor& e = editor_;
    CompareWith1 = addMenuItem(view, "CompareWith1", "Co&mpare With...", [&e] { e.CompareWith(); });
    documentActions_.push_back(CompareWith1);
}

// View > Code Page: which character each code of the document stands for, one page ticked.
void TKerravelForm::createCodePageMenu(QMenu* view) {
    QMenu* pages = view->addMenu("Code &Page");
    pages->setObjectName("CodePage1");
    pages->menuAction()->setObjectName("CodePage1Item");
    // A QActionGroup is exclusive by default, so a click moves the tick to the chosen page before
    // the editor has accepted it.
    auto* group = new QActionGroup(pages);
    for (const TCodePageInfo& page : CodePages()) {
        const std::int32_t number = page.Number;
        QAction* item = addMenuItem(pages, "", page.Description, [this, number] { editor_.SetCodePage(number); });
        item->setObjectName(QString("CodePage%1").arg(number));
        item->setCheckable(true);
        item->setChecked(number == editor_.CodePage());
        group->addAction(item);
        // A page that could not be used leaves the tick where the editor's page is.
        connect(item, &QAction::triggered, this, [group, this] {
            // Qt calls handlers in the order they were connected, and addMenuItem connected the
            // command first, so CodePage() is already the outcome here. Setting ticks does not
            // send triggered, so this does not start another command.
            for (QAction* each : group->actions()) {
                each->setChecked(each->data().toInt() == editor_.CodePage());
            }
        });
        // Read by the handler above when an item is chosen; by then the loop has given the items
        // their numbers.
        item->setData(number);
    }
}

// The tool bar's counterpart of addMenuItem: a click goes through run() in the same way. The
// button is returned so that those that need a font can go into documentButtons_.
QToolButton* TKerravelForm::addToolButton(const char* name, const char* tip, const QIcon& icon,
                                          std::function<void()> command) {
    auto* button = new QToolButton(ToolBar1);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setIcon(icon);
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(22, 22);
    button->setAutoRaise(true);
    connect(button, &QToolButton::clicked, this, [this, command = std::move(command)] { run(command); });
    ToolBar1->addWidget(button);
    return button;
}

void TKerravelForm::createToolBar() {
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setFixedHeight(28);
    // Keeps QMainWindow's own context menu, which could hide the tool bar, from opening over it.
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    // Takes the desktop theme's icon where the theme has that name, and the style's standard one
    // otherwise, so a button is not left blank under a sparse theme.
    auto icon = [this](const char* theme, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(theme, style()->standardIcon(fallback));
    };
    auto* gap = new QWidget(ToolBar1);
    gap->setObjectName("ToolButton1");
    gap->setFixedWidth(5);
    ToolBar1->addWidget(gap);

    TEditor& e = editor_;
    addToolButton("SpeedButton1", "New font", icon("document-new", QStyle::SP_FileIcon), [&e] { e.NewFont(); });
    addToolButton("BNFontOpen", "Open font", icon("document-open", QStyle::SP_DialogOpenButton),
                  [&e] { e.OpenFont(); });
    documentButtons_.push_back(
        addToolButton("BNSave", "Save font", icon("document-save", QStyle::SP_DialogSaveButton), [&e] { e.SaveFontAs(); }));
    ToolBar1->addSeparator()->setObjectName("ToolButton2");
    addToolButton("BNFont", "Change font", icon("preferences-desktop-font", QStyle::SP_FileDialogDetailedView),
                  [&e] { e.ChangeFont(); });
    documentButtons_.push_back(addToolButton("BNInformation", "Show Font Imformation",
                                             icon("dialog-information", QStyle::SP_MessageBoxInformation),
                                             [&e] { e.ShowInformation(); }));
    ToolBar1->addSeparator()->setObjectName("ToolButton3");
    addToolButton("BNHelp", "Show Help Contents", icon("help-contents", QStyle::SP_DialogHelpButton),
                  [&e] { e.ShowHelp(); });
    ToolBar1->addSeparator()->setObjectName("ToolButton4");
    // The pen after the described buttons: the Draw Pixels action itself, so both show one state.
    auto* pen = new QToolButton(ToolBar1);
    pen->setObjectName("BNDrawPixels");
    // The icon goes on the action and not on the button: setDefaultAction makes the button take
    // icon, tip, tick and enabled state from there.
    DrawPixels1->setIcon(QIcon::fromTheme("draw-freehand", PenIcon()));
    pen->setDefaultAction(DrawPixels1);
    pen->setIconSize(QSize(16, 16));
    pen->setFixedSize(22, 22);
    pen->setAutoRaise(true);
    ToolBar1->addWidget(pen);
}

// From top to bottom: a splitter with the strip, the sample and the comparison, then the palette
// grid, then the status bar. DrawPixels1 must already exist, and the sample panel has to be made
// before the comparison panel, which connects to its scroll bar.
void TKerravelForm::createClientArea() {
    auto* client = new QWidget(this);
    client->setObjectName("ClientArea");
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // FontImage is the zoomable strip itself, filling ScrollBox1's viewport; ScrollBox1 hands it
    // the scroll position.
    FontImage = new TGlyphView;
    FontImage->setObjectName("FontImage");
    // Until a font is there, the view says how to get one.
    FontImage->SetMessage("File > New (Ctrl+N) makes a font from a template;\nFile > Open (Ctrl+O) opens one");
    FontImage->SetGrid(editor_.Settings().CellGrid);
    Panes = new QSplitter(Qt::Vertical, client);
    Panes->setObjectName("Panes");
    // Dragging a splitter handle then stops at a pane's minimum height instead of folding the pane
    // away.
    Panes->setChildrenCollapsible(false);
    ScrollBox1 = new TPixelScrollArea(FontImage, Panes);
    ScrollBox1->setObjectName("ScrollBox1");
    ScrollBox1->setBackgroundRole(QPalette::Button);
    ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The strip has to stay the first pane: fitStripPane and the stretch factors below treat index
    // 0 as the strip and the rest as the panes that share what is left.
    Panes->addWidget(ScrollBox1);
    // As low as a thin strip at actual size needs: the scroll bar and a few rows.
    ScrollBox1->setMinimumHeight(ScrollBox1->horizontalScrollBar()->sizeHint().height() + 2 * ScrollBox1->frameWidth() + 4);
    layout->addWidget(Panes, 1);
    // D is the pen's only where the strip has the keys: in a text field it is a letter, and the
    // strip has them from the start.
    FontImage->setFocusPolicy(Qt::StrongFocus);
    DrawPixels1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Qt judges this shortcut context by the widgets the action was added to, so the scroll box
    // has to hold the action for the key to work while the strip inside it has the focus.
    ScrollBox1->addAction(DrawPixels1);
    FontImage->setFocus(Qt::OtherFocusReason);
    connect(FontImage, &TPixelView::PointerAt, this, &TKerravelForm::hoverAt);
    connect(FontImage, &TPixelView::PointerLeft, this, &TKerravelForm::hoverLeft);
    connect(FontImage, &TPixelView::Clicked, this, [this](qint64 x, qint64 /*y*/) {
        // The cells lie side by side, so x alone finds one. A negative index means no cell there,
        // and the empty TCharRef is then handed to SelectChar.
        const std::int32_t cell = cells_.At(x);
        const TCharRef ref = cell >= 0 ? cells_.Cells()[static_cast<std::size_t>(cell)].Ref : TCharRef{};
        run([this, ref] { editor_.SelectChar(ref); });
        // Shown after run(), which would have emptied the message area again.
        if (DrawPixels1->isChecked()) {
            showHint("Draw Pixels works at 2x zoom and above: zoom in (Ctrl++) to draw");
        }
    });
    connect(FontImage, &TGlyphView::StrokeStarted, this, &TKerravelForm::strokeStarted);
    connect(FontImage, &TGlyphView::StrokeMoved, this, &TKerravelForm::strokeTo);
    connect(FontImage, &TGlyphView::StrokeEnded, this, [this] { stroke_.reset(); });
    connect(FontImage, &TGlyphView::ArrowKey, this, &TKerravelForm::shiftSelectedInk);
    connect(FontImage, &TGlyphView::WidthDragged, this, [this](std::int32_t cell, std::int32_t width, bool continues) {
        // The index comes from the view, while cells_ is rebuilt with each new picture, so it is
        // checked before use. The code is copied out here, ahead of a command that may rebuild the
        // table.
        if (cell >= 0 && cell < static_cast<std::int32_t>(cells_.Cells().size())) {
            const auto code = static_cast<std::uint16_t>(cells_.Cells()[static_cast<std::size_t>(cell)].Code);
            run([this, code, width, continues] { editor_.SetCharacterWidth(code, width, continues); });
        }
    });
    // zoom_ + steps may lie outside the zoom range, for example 0 after one step down from 1;
    // setZoom clamps it. Here the anchor is passed on; the sample and comparison boxes zoom
    // without one.
    connect(ScrollBox1, &TPixelScrollArea::ZoomWheel, this,
            [this](int steps, QPoint anchor) { run([this, steps, anchor] { setZoom(zoom_ + steps, anchor); }); });

    // createComparePanel connects its scroll bar to SampleBox's, so the sample panel must be there
    // first.
    createSamplePanel(Panes);
    Panes->addWidget(SamplePanel);
    createComparePanel(Panes);
    Panes->addWidget(ComparePanel);
    // Set here because both lines exist only now. The tick box was given its starting value before
    // its handler was connected, so the handler has not done it.
    for (TSampleView* line : {SampleImage, CompareImage}) {
        line->SetMarks(editor_.Settings().SampleMarks);
    }
    // A pane that is shown gets room from the strip's, not from the window.
    for (int i = 0; i < Panes->count(); ++i) {
        // With 0 for the strip and 1 for the rest, extra height from a larger window goes to the
        // sample and comparison panes while they are shown.
        Panes->setStretchFactor(i, i == 0 ? 0 : 1);
    }

    Panel1 = new QWidget(client);
    Panel1->setObjectName("Panel1");
    // Three pixels above the grid, matching the move to y = 3 below, and one under it.
    // fitPaletteGrid adds the same 4 when it scales the grid.
    Panel1->setFixedHeight(kPaletteGridHeight + 4);
    PaletteImage = new TPaletteImage(Panel1);
    PaletteImage->setObjectName("PaletteImage");
    PaletteImage->move(0, 3);
    PaletteImage->setMouseTracking(true);
    connect(PaletteImage, &TPaletteImage::MouseUp, this,
            [this](int x, int y) {
                const std::int32_t index = PaletteIndexAt(x, y);
                run([this, index] { editor_.PaletteClick(index); });
            });
    layout->addWidget(Panel1);
    setCentralWidget(client);

    SBar = new QStatusBar(this);
    SBar->setObjectName("SBar");
    SBar->setSizeGripEnabled(false);
    // No text widens the window: each is cut with "..." where it has no room, whole in its tooltip.
    for (std::size_t i = 0; i < SBarPanels.size(); ++i) {
        auto* panel = new TElidedLabel(SBar);
        panel->setObjectName(QString("SBarPanel%1").arg(i));
        panel->setMinimumWidth(90);
        SBar->addWidget(panel);
        SBarPanels[i] = panel;
    }
    // One message area beside the two described panels: what the last command did, or else what
    // the last render differs in from what was asked. A new command clears the former.
    SBarNotice = new TElidedLabel(SBar);
    SBarNotice->setObjectName("SBarNotice");
    SBarReport = new TElidedLabel(SBar);
    SBarReport->setObjectName("SBarReport");
    // Both have the same stretch and showMessage hides one of them, so the message area keeps its
    // width when they swap. The pointer's field, with stretch 1, gets half as large a share.
    SBar->addWidget(SBarNotice, 2);
    SBar->addWidget(SBarReport, 2);
    SBarNotice->hide();
    // Fields that are always there: what is under the pointer, and the zoom.
    SBarHover = new TElidedLabel(SBar);
    SBarHover->setObjectName("SBarHover");
    SBar->addWidget(SBarHover, 1);
    SBarZoom = new TElidedLabel(SBar);
    SBarZoom->setObjectName("SBarZoom");
    SBarZoom->setToolTip("View > Zoom In (Ctrl++), Zoom Out (Ctrl+-), Actual Size (Ctrl+0)");
    // Status tips cover a status bar's ordinary widgets for a moment but not its permanent ones,
    // so the zoom stays readable while the pointer goes through the menus.
    SBar->addPermanentWidget(SBarZoom);
    for (QLabel* label : {static_cast<QLabel*>(SBarNotice), static_cast<QLabel*>(SBarReport),
                          static_cast<QLabel*>(SBarHover)}) {
        label->setMinimumWidth(40);
    }
    setStatusBar(SBar);
}

// Builds the sample line with its controls. Typed text and changed numbers lead to showSample;
// what is typed stays in the widget, while wrap, centring, marks and background also go to the
// editor as settings.
void TKerravelForm::createSamplePanel(QWidget* parent) {
    SamplePanel = new QWidget(parent);
    SamplePanel->setObjectName("SamplePanel");
    auto* layout = new QVBoxLayout(SamplePanel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    auto* row = new QHBoxLayout;
    auto* caption = new QLabel("Sample:", SamplePanel);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Several lines, as the games draw a text of several; Enter starts the next.
    SampleEdit = new QPlainTextEdit(SamplePanel);
    SampleEdit->setObjectName("SampleEdit");
    SampleEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Three lines without a scroll bar; more scroll.
    SampleEdit->setFixedHeight(SampleEdit->fontMetrics().lineSpacing() * 7 / 2 + 2 * SampleEdit->frameWidth() +
                               static_cast<int>(2 * SampleEdit->document()->documentMargin()));
    caption->setBuddy(SampleEdit);
    auto spinBox = [this](const char* name, const char* tip) {
        auto* box = new QSpinBox(SamplePanel);
        box->setObjectName(name);
        box->setRange(kSampleWidths.Low, kSampleWidths.High);
        // QSpinBox shows this text in place of its minimum, so the lowest value of kSampleWidths
        // reads as "off".
        box->setSpecialValueText("off");
        box->setSuffix(" px");
        box->setToolTip(tip);
        return box;
    };
    SampleWrap = spinBox("SampleWrap", "Breaks the lines at spaces to fit this width, as the games wrap text");
    SampleCenter = spinBox("SampleCenter", "Centres each line in this width, as the games centre text");
    // The starting values go in before the handlers are connected. A handler firing now would
    // reach showComparisonSample, whose widgets createComparePanel has not made yet.
    SampleWrap->setValue(editor_.Settings().SampleWrap);
    SampleCenter->setValue(editor_.Settings().SampleCenter);
    SampleMarks = new QCheckBox("Mark missing", SamplePanel);
    SampleMarks->setObjectName("SampleMarks");
    SampleMarks->setChecked(editor_.Settings().SampleMarks);
    SampleMarks->setToolTip("Crosses out what stands in for each character the font lacks");
    auto* backgroundCaption = new QLabel("Background:", SamplePanel);
    SampleBackground = new QSpinBox(SamplePanel);
    SampleBackground->setObjectName("SampleBackground");
    SampleBackground->setRange(kPaletteIndices.Low, kPaletteIndices.High);
    SampleBackground->setValue(editor_.Settings().SampleBackground);
    backgroundCaption->setBuddy(SampleBackground);
    auto* controls = new QGridLayout;
    const std::pair<const char*, QWidget*> captioned[] = {
        {"&Wrap:", SampleWrap}, {"&Centre in:", SampleCenter}, {"Background:", SampleBackground}};
    for (int r = 0; r < 3; ++r) {
        // Row 2 takes the caption made above; rows 0 and 1 get new labels, whose & letters move
        // the focus to the buddy set on the next line.
        auto* label = r == 2 ? backgroundCaption : new QLabel(captioned[r].first, SamplePanel);
        label->setBuddy(captioned[r].second);
        controls->addWidget(label, r, 0);
        controls->addWidget(captioned[r].second, r, 1);
    }
    controls->addWidget(SampleMarks, 0, 2);
    row->addWidget(caption);
    row->addWidget(SampleEdit, 1);
    row->addLayout(controls);
    layout->addLayout(row);

    SampleBox = lineBox(SampleImage, "SampleImage", "SampleBox", SamplePanel);
    layout->addWidget(SampleBox);
    SampleMissing = new QLabel(SamplePanel);
    SampleMissing->setObjectName("SampleMissing");
    // An ignored width keeps a long list of missing characters from widening the window.
    // showSample puts the same text in the tooltip, where it can be read whole.
    SampleMissing->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    SampleMissing->hide();
    layout->addWidget(SampleMissing);
    // More room than the lines need stays below them.
    layout->addStretch(1);

    connect(SampleEdit, &QPlainTextEdit::textChanged, this, [this] { run([this] { showSample(); }); });
    // The editor gets the value as a setting; the redraw does not read it back but takes the spin
    // boxes' own values through sampleOptions().
    connect(SampleWrap, &QSpinBox::valueChanged, this, [this](int width) {
        editor_.SetSampleWrap(width);
        run([this] { showSample(); });
    });
    connect(SampleCenter, &QSpinBox::valueChanged, this, [this](int width) {
        editor_.SetSampleCenter(width);
        run([this] { showSample(); });
    });
    // The marks change how the two lines are drawn, not how they are laid out, so neither line is
    // laid out again.
    connect(SampleMarks, &QCheckBox::toggled, this, [this](bool on) {
        editor_.SetSampleMarks(on);
        SampleImage->SetMarks(on);
        CompareImage->SetMarks(on);
    });
    connect(SampleBackground, &QSpinBox::valueChanged, this, [this](int value) {
        editor_.SetSampleBackground(value);
        run([this] { showSample(); });
    });
    connect(SampleBox, &TPixelScrollArea::ZoomWheel, this,
            [this](int steps, QPoint /*anchor*/) { run([this, steps] { setZoom(zoom_ + steps); }); });
    SamplePanel->setVisible(editor_.Settings().SampleText);
}

// Makes a sample view and the scroll box around it for both the sample and the comparison. The
// view comes back through the reference and the box as the result.
TPixelScrollArea* TKerravelForm::lineBox(TSampleView*& view, const char* viewName, const char* boxName,
                                         QWidget* parent) {
    view = new TSampleView;
    view->setObjectName(viewName);
    auto* box = new TPixelScrollArea(view, parent);
    box->setObjectName(boxName);
    box->setBackgroundRole(QPalette::Button);
    // fitLineBox counts the bar's height in. A bar that came and went with the line's length would
    // make the room for the line jump.
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return box;
}

void TKerravelForm::fitLineBox(TPixelScrollArea& box, int lineHeight) {
    // At least a short line's room, at most the whole line: a pane given more shows more of it.
    const int shown = std::max(lineHeight * zoom_, fontMetrics().height() * 2);
    const int around = 2 * box.frameWidth() + box.horizontalScrollBar()->sizeHint().height();
    box.setMinimumHeight(std::min(shown, kMaxSampleHeight) + around);
    box.setMaximumHeight(shown + around);
    // The scroll ranges are worked out again last, after the limits that can change the box's
    // size.
    box.UpdateRanges();
}

// Gives the strip the height it needs at the current zoom and shares the rest among the panes
// shown below it. It overrides handles the user has dragged, so it runs on a new picture, a new
// zoom or a pane shown or hidden, not on a window resize.
void TKerravelForm::fitStripPane() {
    const TPixelSource& source = FontImage->Source();
    if (source.Empty() || Panes->count() < 2) {
        return;
    }
    QList<int> sizes = Panes->sizes();
    int total = 0;
    for (const int size : sizes) {
        total += size;
    }
    // The scroll bar takes a row of its own only when the strip is wider than the pane.
    const bool scrolls = std::int64_t{source.Width} * zoom_ > ScrollBox1->width() - 2 * ScrollBox1->frameWidth();
    // Multiplied in 64 bits and cut to the total before it becomes an int, so a tall strip at a
    // high zoom cannot overflow. 32 rows at zoom 4 with a frame of 1 ask for 128 + 2, plus the
    // scroll bar if there is one.
    const int wanted = static_cast<int>(std::min<std::int64_t>(std::int64_t{source.Height} * zoom_, total)) +
                       2 * ScrollBox1->frameWidth() +
                       (scrolls ? ScrollBox1->horizontalScrollBar()->sizeHint().height() : 0);
    int others = 0;
    for (int i = 1; i < Panes->count(); ++i) {
        // isVisibleTo asks whether the pane would show along with the splitter, so it is right
        // before the window itself is on the screen, when isVisible would still be false.
        others += Panes->widget(i)->isVisibleTo(Panes) ? Panes->widget(i)->minimumSizeHint().height() : 0;
    }
    const bool othersShown = others > 0;
    if (!othersShown) {
        return;  // the strip has the whole pane
    }
    // The upper bound is raised to the minimum height because std::clamp needs its bounds in
    // order. With 600 in total and 150 needed below, a strip wanting 145 gets 145, provided its
    // minimum is no larger, and one wanting 700 gets 450.
    const int strip = std::clamp(wanted, ScrollBox1->minimumHeight(), std::max(total - others, ScrollBox1->minimumHeight()));
    const int rest = total - strip;
    // The room below the strip goes to the shown panes by their own wishes.
    int wishes = 0;
    for (int i = 1; i < Panes->count(); ++i) {
        wishes += Panes->widget(i)->isVisibleTo(Panes) ? Panes->widget(i)->sizeHint().height() : 0;
    }
    sizes[0] = strip;
    for (int i = 1; i < Panes->count(); ++i) {
        QWidget* pane = Panes->widget(i);
        // A share in proportion to the size hints: with 455 left and hints of 100 and 200 the
        // panes get 151 and 303. The division rounds down and the splitter makes up the odd pixel.
        // Hidden panes get 0.
        sizes[i] = !pane->isVisibleTo(Panes) ? 0 : wishes > 0 ? rest * pane->sizeHint().height() / wishes : rest;
    }
    Panes->setSizes(sizes);
}

void TKerravelForm::fitPaletteGrid() {
    // Half the width and a fifth of the height at most, whole pixels a cell pixel.
    const QSize room = centralWidget() != nullptr ? centralWidget()->size() : size();
    // Whole-number division keeps the scale whole, and it does not fall below 1. A grid of 100 x
    // 40 in a room of 900 x 700 would give 900 / 200 = 4 and 700 / 200 = 3, so 3: the tighter side
    // decides.
    const int scale = std::max(1, std::min(room.width() / (2 * kPaletteGridWidth), room.height() / (5 * kPaletteGridHeight)));
    PaletteImage->SetScale(scale);
    Panel1->setFixedHeight(kPaletteGridHeight * scale + 4);
}

void TKerravelForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    fitPaletteGrid();
}

void TKerravelForm::createComparePanel(QWidget* parent) {
    ComparePanel = new QWidget(parent);
    ComparePanel->setObjectName("ComparePanel");
    auto* layout = new QVBoxLayout(ComparePanel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto* row = new QHBoxLayout;
    CompareCaption = new QLabel(ComparePanel);
    CompareCaption->setObjectName("CompareCaption");
    CompareCaption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    CompareCaption->setWordWrap(true);
    BNCloseCompare = new QPushButton("Close", ComparePanel);
    BNCloseCompare->setObjectName("BNCloseCompare");
    BNCloseCompare->setToolTip("Stop comparing");
    connect(BNCloseCompare, &QPushButton::clicked, this, [this] { run([this] { editor_.CloseComparison(); }); });
    row->addWidget(CompareCaption, 1);
    row->addWidget(BNCloseCompare);
    layout->addLayout(row);

    CompareBox = lineBox(CompareImage, "CompareImage", "CompareBox", ComparePanel);
    layout->addWidget(CompareBox);
    // Both lines scroll together, so that the same characters stay one above the other.
    connect(CompareBox->horizontalScrollBar(), &QScrollBar::valueChanged, SampleBox->horizontalScrollBar(),
            &QScrollBar::setValue);
    // The two connections do not chase each other without end: setValue sends no signal when the
    // bar already has the value.
    connect(SampleBox->horizontalScrollBar(), &QScrollBar::valueChanged, CompareBox->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(CompareBox, &TPixelScrollArea::ZoomWheel, this,
            [this](int steps, QPoint /*anchor*/) { run([this, steps] { setZoom(zoom_ + steps); }); });

    CompareGrid = new QTableWidget(0, 5, ComparePanel);
    CompareGrid->setObjectName("CompareGrid");
    CompareGrid->setHorizontalHeaderLabels({"Code", "Character", "Width", "Ink", "Pixels differing"});
    CompareGrid->verticalHeader()->hide();
    CompareGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CompareGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    CompareGrid->horizontalHeader()->setStretchLastSection(false);
    CompareGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    CompareGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    CompareGrid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    CompareGrid->setWordWrap(false);
    CompareGrid->setMinimumHeight(120);
    layout->addWidget(CompareGrid);
    // Stays hidden until showComparison finds a compared font in the editor.
    ComparePanel->hide();
}

// Also the way a dropped font is opened, so both go through run() and meet the same handling of
// errors.
void TKerravelForm::OpenFromCommandLine(const QString& path) {
    const std::string font = path.toStdString();
    run([this, font] { editor_.OpenFontPath(font); });
}

void TKerravelForm::closeEvent(QCloseEvent* event) {
    // False from the start, so a ConfirmSave that fails before it answers keeps the window open,
    // just as a refusal does.
    bool canClose = false;
    run([this, &canClose] { canClose = editor_.ConfirmSave(); });
    if (!canClose) {
        event->ignore();
        return;
    }
    const bool maximized = (windowState() & Qt::WindowMaximized) != 0;
    // Stored as it is placed: the frame's corner, the client area's size.
    const QRect normal(frameGeometry().topLeft(), geometry().size());
    // Hands the placement over while the window still exists. RunEditor saves the settings once
    // the event loop has ended and the form is gone.
    editor_.FormClose(maximized, {normal.x(), normal.y(), normal.width(), normal.height()});
    event->accept();
}

// The test for both the drag and the drop, so a file accepted on entry is also accepted on
// release. It gives a path for exactly one local file that is a font or a face file by its path,
// and an empty string for several files, a web link or another kind.
QString TKerravelForm::droppedFont(const QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile()) {
        return {};
    }
    const QString path = data->urls().front().toLocalFile();
    return IsFontPath(path.toStdString()) || IsFaceFilePath(path.toStdString()) ? path : QString();
}

void TKerravelForm::OpenDropped(const QString& path) {
    const std::string file = path.toStdString();
    // A face file goes to UseFontFile, while a font is opened as a document in place of the
    // current one.
    if (IsFaceFilePath(file)) {
        run([this, file] { editor_.UseFontFile(file); });
    } else {
        OpenFromCommandLine(path);
    }
}

void TKerravelForm::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedFont(event).isEmpty()) {
        event->acceptProposedAction();
    }
}

void TKerravelForm::dropEvent(QDropEvent* event) {
    const QString path = droppedFont(event);
    if (!path.isEmpty()) {
        event->acceptProposedAction();
        OpenDropped(path);
    }
}

// ---- showing the editor's state --------------------------------------------------------------

void TKerravelForm::EditorChanged(TEditorChange what) {
    // There is no default, so a compiler's warning can point to a TEditorChange added without a
    // case. A change may arrive in the middle of a command, before run() gets to showEditState.
    switch (what) {
    case TEditorChange::Title:
        showTitle();
        break;
    case TEditorChange::Picture:
        showPicture();
        break;
    case TEditorChange::Palette:
        showPalette();
        break;
    case TEditorChange::Status:
        showStatus();
        break;
    case TEditorChange::RecentFiles:
        showRecentFiles();
        break;
    case TEditorChange::Report:
        showReport();
        break;
    case TEditorChange::Notice:
        showNotice();
        break;
    case TEditorChange::Selection:
        showSelection();
        break;
    case TEditorChange::Comparison:
        showComparison();
        break;
    case TEditorChange::ViewSettings:
        showViewSettings();
        break;
    }
}

void TKerravelForm::showViewSettings() {
    // The zoom is the window's own: it set the one kept.
    const TSettings& settings = editor_.Settings();
    // Qt sends a change signal only when the value differs. A widget that changes here therefore
    // runs its handler once, handing the editor the value it came from, and the exchange stops
    // there.
    CellGrid1->setChecked(settings.CellGrid);
    // The menu handlers only tell the editor about the grid and the sample text. The strip's grid
    // and the panel's visibility are set here, when the editor reports the change.
    FontImage->SetGrid(settings.CellGrid);
    SampleText1->setChecked(settings.SampleText);
    SamplePanel->setVisible(settings.SampleText);
    SampleBackground->setValue(settings.SampleBackground);
    SampleWrap->setValue(settings.SampleWrap);
    SampleCenter->setValue(settings.SampleCenter);
    SampleMarks->setChecked(settings.SampleMarks);
}

void TKerravelForm::showTitle() {
    // Qt shows "*" in place of the marker while the document has unsaved changes.
    setWindowTitle(qs(editor_.Title()) + "[*]");
    setWindowModified(editor_.Modified());
}

void TKerravelForm::showPicture() {
    if (!editor_.Picture()) {
        return;
    }
    const TPreview& picture = *editor_.Picture();
    const TPixelSource source = PixelSourceOf(picture);
    FontImage->SetSource(source);
    fitStripPane();
    // What was under the pointer belongs to the picture before.
    hoverLeft();
    // A picture with a real size whose pixel source came out empty is explained in words.
    // Otherwise the text is cleared, which also removes the opening hint on how to get a font.
    FontImage->SetMessage(source.Empty() && picture.Width > 0 && picture.Height > 0
                              ? QString("This %1 x %2 picture cannot be shown: its bytes are not all there")
                                    .arg(picture.Width)
                                    .arg(picture.Height)
                              : QString());
    // The cells of the document the picture belongs to: the picture is only replaced with a new one.
    const TSFTFile* document = editor_.CurrentSFT();
    cells_ = document != nullptr ? TStripCells(*document) : TStripCells();
    // The view gets the address of cells_, a member refilled in place just above, so the table
    // stays where the view expects it. Without a document there is no baseline either.
    FontImage->SetCells(&cells_, document != nullptr ? EstimateBaseline(*document, cells_) : std::nullopt);
    // The cell numbers may have shifted with the new table, so the selected character is looked up
    // afresh.
    FontImage->SetSelectedCell(cells_.Find(editor_.SelectedChar()));

    // A line the user has not edited follows the font: digits for a digits font.
    const QString fresh = QString::fromStdU32String(DefaultSampleText(cells_, CodeTableOf(editor_.CodePage())));
    // A text equal to the last default counts as untouched. If the default was "ABC", a field
    // still reading "ABC" is replaced and one reading "ABCD" is kept.
    if (SampleEdit->toPlainText() == sampleDefault_ && fresh != sampleDefault_) {
        // Without the blocker the new text would start a command through run(), emptying the
        // message area in the middle of this update. setZoom below redraws the sample anyway.
        const QSignalBlocker quiet(SampleEdit);
        SampleEdit->setPlainText(fresh);
    }
    // Remembered even when the user's own text was kept, so the next comparison is with the
    // default of the font now shown.
    sampleDefault_ = fresh;
    // A zoom that a wider picture cannot hold comes down to what it can; the sample follows.
    setZoom(zoom_);
    showComparison();
}

void TKerravelForm::showComparison() {
    const std::optional<TFontComparison> comparison = editor_.Comparison();
    // The panel follows the compared font, not the comparison: with a font but no result it stays
    // open with an empty caption and grid.
    const bool shown = editor_.ComparedFont() != nullptr;
    // The panes are fitted again only when the panel appears or goes, so heights the user has
    // dragged survive a mere change in the comparison.
    if (shown != ComparePanel->isVisibleTo(this)) {
        ComparePanel->setVisible(shown);
        fitStripPane();
    }
    if (!comparison) {
        CompareCaption->clear();
        CompareGrid->setRowCount(0);
        showComparisonSample();
        return;
    }
    const TFontComparison& c = *comparison;
    // Your line is above only while the sample text is shown.
    QString caption = QString("Compared with %1%2: ")
                          .arg(qs(ExtractFileName(editor_.ComparedPath())),
                               editor_.Settings().SampleText ? QString(" (above: yours)") : QString());
    if (c.StripHeightA != c.StripHeightB) {
        // A is the compared font and B yours: heights of 12 and 14 give 2, "yours is 2 rows
        // higher", and 14 and 13 give -1, "yours is 1 row lower".
        const std::int32_t taller = c.StripHeightB - c.StripHeightA;
        caption += QString("yours is %1 %2 %3; ")
                       .arg(std::abs(taller))
                       .arg(std::abs(taller) == 1 ? "row" : "rows")
                       .arg(taller > 0 ? "higher" : "lower");
    } else {
        caption += "the same height; ";
    }
    caption += c.Characters.empty() ? QString("no character differs")
                                    : QString("%1 %2").arg(c.Characters.size()).arg(c.Characters.size() == 1
                                                                                         ? "character differs"
                                                                                         : "characters differ");
    CompareCaption->setText(caption);
    CompareCaption->setToolTip(caption + "\n" + qs(editor_.ComparedPath()));

    // Each value as the compared font has it, then as yours has it.
    auto change = [](std::int64_t a, std::int64_t b, bool inA, bool inB) {
        // Widths of 7 and 9 give "7 → 9", 7 and 7 just "7", and a character only your font has
        // "missing → 9".
        const QString left = inA ? QString::number(a) : QString("missing");
        const QString right = inB ? QString::number(b) : QString("missing");
        return inA && inB && a == b ? left : left + QString::fromUtf8(" \u2192 ") + right;
    };
    const QSignalBlocker quiet(CompareGrid);
    CompareGrid->setRowCount(static_cast<int>(c.Characters.size()));
    const TCodeTable& page = CodeTableOf(editor_.CodePage());
    for (int r = 0; r < CompareGrid->rowCount(); ++r) {
        const TCharDifference& d = c.Characters[static_cast<std::size_t>(r)];
        // The mask keeps the lookup within one byte. Code 321 would give 65 and so the wrong
        // character, which is why the cell below stays empty from 256 on.
        const char32_t character = page.ToUnicode(static_cast<std::uint8_t>(d.Code & 0xFF));
        const QString cells[] = {
            QString::number(d.Code),
            d.Code < 256 ? QString::fromUcs4(&character, 1) : QString(),
            change(d.WidthA, d.WidthB, d.InA, d.InB),
            change(d.InkA, d.InkB, d.InA, d.InB),
            d.InA && d.InB ? QString::number(d.PixelsDiffering) : QString(),
        };
        for (int column = 0; column < 5; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // The table takes ownership of the item and deletes the one that was in the cell
            // before.
            CompareGrid->setItem(r, column, item);
        }
    }
    showComparisonSample();
}

void TKerravelForm::showComparisonSample() {
    const TSFTFile* compared = editor_.ComparedFont();
    // The view points at comparedSample_, so the line is taken off before the layout is replaced
    // and given back once the new one is ready.
    CompareImage->SetLine(nullptr, editor_.Palette());
    comparedSample_ = TSampleLayout{};
    if (compared == nullptr) {
        return;
    }
    CompareBox->SetZoom(zoom_);
    // Lines are laid out for strips of 8 or 16 bits per pixel; other depths get a message and keep
    // the empty layout, whose height then sets the box to its least room.
    if (const std::int32_t bits = compared->BMHeader.BitsPerPixel(); bits != 8 && bits != 16) {
        CompareImage->SetMessage(QString("A strip of %1 bits per pixel cannot be shown").arg(bits));
    } else {
        // The same codes as your line: the compared font is read in your font's code page.
        const TMappedText mapped = MapTextToCodes(sampleText(), CodeTableOf(editor_.CodePage()));
        comparedSample_ = LayoutSample(*compared, mapped.Codes, sampleOptions());
        CompareImage->SetLine(&comparedSample_, editor_.Palette());
        CompareImage->SetMessage(QString());
    }
    fitLineBox(*CompareBox, comparedSample_.Height);
    // The new line may have changed the scroll range, so the position is taken from the sample's
    // bar again to keep the characters one above the other.
    CompareBox->horizontalScrollBar()->setValue(SampleBox->horizontalScrollBar()->value());
}

// The one place that changes zoom_ after construction. zoom_ is set before the calls below, since
// fitStripPane, updatePen and showSample read it; showSample also carries it to the comparison box
// when a font is compared.
void TKerravelForm::setZoom(int zoom, std::optional<QPoint> anchor) {
    const TPixelSource& source = FontImage->Source();
    // Two limits apply: the general zoom range and what a strip of this size can hold. If the
    // strip allows 6, a request for 8 gives 6, and 6 is also what the editor keeps.
    zoom_ = std::min(ClampZoom(zoom), MaxZoomFor(source.Width, source.Height));
    editor_.SetZoom(zoom_);
    if (anchor) {
        ScrollBox1->SetZoom(zoom_, *anchor);
    } else {
        ScrollBox1->SetZoom(zoom_);
    }
    SampleBox->SetZoom(zoom_);
    fitStripPane();
    SBarZoom->SetFullText(QString("Zoom %1x").arg(zoom_));
    // Greyed at the lower of the same two limits, so the item does not offer a step that setZoom
    // would cut back.
    ZoomIn1->setEnabled(zoom_ < std::min(kZooms.High, MaxZoomFor(source.Width, source.Height)));
    ZoomOut1->setEnabled(zoom_ > kZooms.Low);
    updatePen();
    showSample();
}

// Depends on the tick, on whether the action is enabled and on the zoom. A change to one of them
// must be followed by updatePen(), as the toggle handler, setZoom and showEditState do.
bool TKerravelForm::penActive() const {
    return DrawPixels1->isChecked() && DrawPixels1->isEnabled() && zoom_ >= 2;
}

void TKerravelForm::updatePen() {
    // DrawPixels1 and its handler exist before createClientArea makes the strip; the check covers
    // a call in between.
    if (FontImage != nullptr) {
        FontImage->SetPen(penActive());
    }
}

// Starts a drag of the pen. The point is held to one pixel around the strip: in a strip 200 wide,
// x = 5000 becomes 200 and x = -40 becomes -1. Both are outside 0 to 199, so a stroke begun there
// paints nothing yet but has a point to draw on from.
void TKerravelForm::strokeStarted(qint64 x, qint64 y, bool background) {
    const TPixelSource& source = FontImage->Source();
    // Kept near the strip, so that a line from far outside it is not walked pixel by pixel.
    const TStripPoint at{static_cast<std::int32_t>(std::clamp<qint64>(x, -1, source.Width)),
                         static_cast<std::int32_t>(std::clamp<qint64>(y, -1, source.Height))};
    // Painted starts false, so the first paint of this drag reaches the editor as a new one and
    // not as a continuation.
    stroke_ = TStroke{at, background, false};
    if (at.X >= 0 && at.Y >= 0 && at.X < source.Width && at.Y < source.Height) {
        paintStroke({at});
    }
}

void TKerravelForm::strokeTo(qint64 x, qint64 y) {
    // Empty once the drag has ended or a paint has failed; further moves are then ignored.
    if (!stroke_) {
        return;
    }
    const TPixelSource& source = FontImage->Source();
    const TStripPoint at{static_cast<std::int32_t>(std::clamp<qint64>(x, -1, source.Width)),
                         static_cast<std::int32_t>(std::clamp<qint64>(y, -1, source.Height))};
    // Pointer moves can arrive several pixels apart, so the points from the last position to this
    // one are worked out together and a quick drag leaves no gaps.
    const std::vector<TStripPoint> points = StrokePoints(stroke_->Last, at, source.Width, source.Height);
    // Moves on even when no point fell on the strip, so a line that leaves and comes back starts
    // from where the pointer really was.
    stroke_->Last = at;
    if (!points.empty()) {
        paintStroke(points);
    }
}

// Sends one stretch of the stroke to the editor. It calls RunCommand itself because it needs to
// know whether the command succeeded, and so it also leaves the message area as it is during a
// drag.
void TKerravelForm::paintStroke(const std::vector<TStripPoint>& points) {
    const bool background = stroke_->Background;
    const bool continues = stroke_->Painted;
    bool painted = false;
    if (editor_.RunCommand([&] { painted = editor_.PaintPixels(points, background, continues); })) {
        // stroke_ is looked at again because StrokeEnded empties it, should that arrive while the
        // command runs. Painted turns true only once the editor says it painted, so until then the
        // next stretch still counts as the first.
        if (stroke_ && painted) {
            stroke_->Painted = true;
        }
    } else {
        // The user has been told; the rest of the drag paints nothing.
        stroke_.reset();
    }
    showEditState();
}

// Moves the selected character's ink in the direction the view's arrow key gave. The cell is
// looked up at each key, since the table may have changed since the character was selected; with
// none selected the user gets a hint and no command runs.
void TKerravelForm::shiftSelectedInk(int direction) {
    const std::int32_t cell = cells_.Find(editor_.SelectedChar());
    if (cell < 0) {
        showHint("Select a character to move its ink with the arrow keys");
        return;
    }
    const auto code = static_cast<std::uint16_t>(cells_.Cells()[static_cast<std::size_t>(cell)].Code);
    run([this, code, direction] { editor_.ShiftCharacterInk(code, direction); });
}

void TKerravelForm::showHint(const QString& text) { showMessage(text); }

void TKerravelForm::showSample() {
    // Comes before the early return because the comparison pane can be open while your own sample
    // line is hidden.
    showComparisonSample();
    if (!editor_.Settings().SampleText) {
        return;
    }
    const TSFTFile* document = editor_.CurrentSFT();
    // As with the comparison, the view lets go of sample_ before the layout it points at is
    // replaced.
    SampleImage->SetLine(nullptr, editor_.Palette());
    sample_ = TSampleLayout{};
    QString missing;
    if (document == nullptr) {
        SampleImage->SetMessage("No font is open");
    } else if (const std::int32_t bits = document->BMHeader.BitsPerPixel(); bits != 8 && bits != 16) {
        SampleImage->SetMessage(QString("A strip of %1 bits per pixel cannot be shown").arg(bits));
    } else {
        const std::u32string text = sampleText();
        const TMappedText mapped = MapTextToCodes(text, CodeTableOf(editor_.CodePage()));
        sample_ = LayoutSample(*document, mapped.Codes, sampleOptions());
        SampleImage->SetLine(&sample_, editor_.Palette());
        SampleImage->SetMessage(text.empty() ? QString("Type a line to see it as the game draws it") : QString());
        missing = qs(SampleMissingText(text, mapped, sample_, editor_.CodePage()));
    }
    SampleMissing->setText(missing);
    SampleMissing->setToolTip(missing);
    SampleMissing->setVisible(!missing.isEmpty());
    // With no font or an unshown depth the height is 0, and the box keeps room for the message.
    fitLineBox(*SampleBox, sample_.Height);
}

std::u32string TKerravelForm::sampleText() const {
    // The raw text keeps a no-break space, which the plain text would make a space.
    QString text = SampleEdit->document()->toRawText();
    // In raw text Qt parts paragraphs, made with Enter, by U+2029 and line breaks within one, made
    // with Shift+Enter, by U+2028. Both become a plain newline for the layout.
    text.replace(QChar::ParagraphSeparator, '\n').replace(QChar::LineSeparator, '\n');
    return text.toStdU32String();
}

TSampleOptions TKerravelForm::sampleOptions() const {
    // Filled by position, so the order of background, wrap width and centring width must match the
    // fields of TSampleOptions.
    return TSampleOptions{SampleBackground->value(), SampleWrap->value(), SampleCenter->value()};
}

void TKerravelForm::showNotice() { showMessage(qs(editor_.Notice())); }

void TKerravelForm::showSelection() { FontImage->SetSelectedCell(cells_.Find(editor_.SelectedChar())); }

// A greyed item says why on the pointer and in the status bar; enabled again, it has its own tips.
void TKerravelForm::setAvailable(QAction* action, bool available, const QString& why) {
    // The action's own tips are put by at the first call, before a reason can overwrite them. A
    // tip set later, past the constructor's showEditState, would be replaced by the stored one at
    // the next call, so give an action its tips when it is made.
    if (!action->property("ownToolTip").isValid()) {
        action->setProperty("ownToolTip", action->toolTip());
        action->setProperty("ownStatusTip", action->statusTip());
    }
    action->setEnabled(available);
    action->setToolTip(available ? action->property("ownToolTip").toString() : why);
    action->setStatusTip(available ? action->property("ownStatusTip").toString() : why);
}

// Brings what depends on the document, the selection of colour and the undo steps up to date. It
// runs after each command and each painted stretch, so new state that enables or greys a control
// belongs here rather than in single commands.
void TKerravelForm::showEditState() {
    setWindowModified(editor_.Modified());
    PaletteImage->SetSelected(editor_.SelectedColor());
    const bool document = editor_.CurrentSFT() != nullptr;
    const QString noDocument = "Needs a font: File > New (Ctrl+N) makes one from a template, File > Open (Ctrl+O) opens one";
    for (QAction* action : documentActions_) {
        setAvailable(action, document, noDocument);
    }
    for (QToolButton* button : documentButtons_) {
        button->setEnabled(document);
    }
    // A TemplateIndex of -1 marks a font without a template, such as one opened from a file. The
    // index is read only after the test for a document.
    const bool fromTemplate = document && editor_.CurrentSFT()->TemplateIndex != -1;
    for (QAction* action : templateActions_) {
        setAvailable(action, fromTemplate,
                     document ? "A recipe makes a font again from its template: a font opened from a file, or one "
                                "whose characters were added or removed, has none"
                              : noDocument);
    }
    // Depends on the edits waiting aside and not on the document, which is why it is not in
    // documentActions_.
    setAvailable(DropAside1, !editor_.AsideEdits().Empty(), "No hand edits wait aside: every one fits its character's cell");
    // A 16-bit font's pixels are colours, so its sample has no palette entry to be drawn on.
    const bool indexed = !document || editor_.CurrentSFT()->BMHeader.BitsPerPixel() != 16;
    SampleBackground->setEnabled(indexed);
    SampleBackground->setToolTip(indexed ? QString("The palette index behind the text")
                                         : QString("A 16-bit font's pixels are colours: there is no palette index to "
                                                   "draw its text on"));
    // What the step is, on the pointer and in the bar, beside the described captions.
    Undo1->setEnabled(editor_.CanUndo());
    Redo1->setEnabled(editor_.CanRedo());
    // These tips name the step at hand and so change from command to command. They are set
    // directly, because setAvailable would bring back the tip it stored the first time.
    for (auto [action, text] : {std::pair{Undo1, "Undo " + editor_.UndoText()}, std::pair{Redo1, "Redo " + editor_.RedoText()}}) {
        const bool named = action->isEnabled();
        const QString tip = named ? qs(text) : action == Undo1 ? QString("Nothing to undo") : QString("Nothing to redo");
        action->setToolTip(tip);
        action->setStatusTip(tip);
    }
    // The pen action may just have been enabled or greyed above, and the strip has to hear of it.
    updatePen();
}

void TKerravelForm::hoverAt(qint64 x, qint64 y) {
    const TPixelSource& source = FontImage->Source();
    // The view can be larger than the strip, so the pointer may be beside it. HoverText gets only
    // points inside the picture, and the field is emptied for the rest.
    if (source.Empty() || x < 0 || y < 0 || x >= source.Width || y >= source.Height) {
        hoverLeft();
        return;
    }
    SBarHover->SetFullText(qs(HoverText(cells_, source, x, y, editor_.CodePage())));
}

void TKerravelForm::hoverLeft() { SBarHover->SetFullText(QString()); }

void TKerravelForm::showPalette() {
    PaletteImage->DrawPalette(editor_.Palette());
    // The marks follow the rendering style and are set nowhere else, so a change of style shows
    // here only when the editor reports a Palette change.
    PaletteImage->SetMarked(RampIndices(editor_.RenderChoices().Style));
}

void TKerravelForm::showStatus() {
    SBarPanels[0]->SetFullText(qs(editor_.PaletteSource()));
    // Text and tooltip are set apart here, because the tooltip adds the rendering choices to the
    // status.
    SBarPanels[1]->setText(qs(editor_.FontStatus()));
    SBarPanels[1]->setToolTip(qs(editor_.FontStatus()) + "\nRendering: " + qs(RenderChoicesText(editor_.RenderChoices())));
}

// Gathers the render's report and the edits waiting aside into one list. Three lines show in the
// bar as the first and "(+2 more)", with all three in the tooltip; no lines leave both empty.
void TKerravelForm::showReport() {
    const std::vector<std::string> lines = ReportLines(editor_.RenderReport());
    QStringList all;
    for (const std::string& line : lines) {
        all << qs(line);
    }
    // Hand edits a render could not make again wait aside until they fit or are dropped.
    for (const std::string& line : editor_.AsideEditLines()) {
        // An edit may be named both in the report and among those aside; it is listed once, and
        // the count in the bar stays right.
        if (!all.contains(qs(line))) {
            all << qs(line);
        }
    }
    // The first problem in the bar, every one of them on the pointer.
    SBarReport->setText(all.isEmpty() ? QString()
                                      : all.size() == 1 ? all.front()
                                                        : all.front() + QString(" (+%1 more)").arg(all.size() - 1));
    SBarReport->setToolTip(all.join('\n'));
    // isHidden tells whether the notice itself was hidden, even before the window is on the
    // screen, so the report appears just when there is no message.
    SBarReport->setVisible(SBarNotice->isHidden());
}

void TKerravelForm::showRecentFiles() {
    // An item may be the sender of the running command: detach now, delete once it has returned.
    for (QAction* item : Reopen1->actions()) {
        Reopen1->removeAction(item);
        item->deleteLater();
    }
    // The old items are on their way out, so no slot may keep pointing at one; an empty slot stays
    // null below.
    RecentItems.fill(nullptr);
    const TRecentFiles& files = editor_.Settings().RecentFiles;
    for (std::size_t slot = 0; slot < files.size(); ++slot) {
        if (files[slot].empty()) {
            continue;
        }
        const QString path = qs(files[slot]);
        // A single & in a menu text marks a shortcut letter and disappears: "R&D" must be written
        // "R&&D" to read right. The data keeps the path unchanged, and that is what gets opened.
        auto* item = new QAction(QString(path).replace('&', "&&"), Reopen1);
        item->setObjectName(QString("RecentItem%1").arg(slot));
        item->setData(path);
        connect(item, &QAction::triggered, this, [this, item] {
            // The path is copied out before the command starts, since opening a file can rebuild
            // this menu and do away with the item.
            const std::string entry = item->data().toString().toStdString();
            run([this, entry] { editor_.RecentFileClick(entry); });
        });
        Reopen1->addAction(item);
        RecentItems[slot] = item;
    }
    Reopen1->menuAction()->setEnabled(!Reopen1->actions().isEmpty());
}

// Runs one session and returns the event loop's exit code. The four services must outlive the
// form, which the inner block sees to by destroying it before the settings are saved; addForms can
// add to the window before it is shown.
int RunEditor(TSettingsBackend& store, TUserDialogs& dialogs, TFontTools& fonts, TDesktop& desktop,
              const QStringList& arguments, const std::function<void(TKerravelForm&)>& addForms) {
    TSettings settings;
    LoadSettings(settings, store);
    // Told at the start already, a refused file is not told again at the end.
    const bool refused = store.ReadOnly();
    int result = 0;
    {
        TKerravelForm form(settings, dialogs, fonts, desktop, PrimaryScreenSize());
        addForms(form);
        form.show();
        // A settings file left unread is told once there is a window to tell it over.
        if (!store.Warning().empty()) {
            dialogs.ShowWarning(store.Warning() +
                                (refused ? ". Settings will not be saved this session, so the file stays as it is."
                                         : ""));
        }
        // The first argument is the program itself, so the font is at index 1; further ones are
        // ignored. It is opened after the window is shown, so a message about it has a window
        // behind it.
        if (arguments.size() > 1) {
            form.OpenFromCommandLine(arguments.at(1));
        }
        result = QGuiApplication::exec();
    }
    // Saved after the form is gone, by which time closeEvent has handed over the window's last
    // placement.
    SaveSettings(settings, store);
    // By now a warning tells how the saving went, so it is shown unless the file was already
    // refused at the start.
    if (!refused && !store.Warning().empty()) {
        dialogs.ShowWarning(store.Warning());
    }
    return result;
}

}  // namespace kerravel

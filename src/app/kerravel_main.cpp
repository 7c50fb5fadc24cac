#include "kerravel_main.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "kerravel_build_config.h"
#include "kerravel_palette_image.h"
#include "kerravel_recent.h"
#include "kerravel_registry.h"
#include "preview_qt.h"

namespace kerravel {

namespace {
QString qs(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

QSize PrimaryScreenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->size() : QSize(kDesignFormWidth, kDesignFormHeight);
}

TKerravelForm::TKerravelForm(TSettings& settings, TUserDialogs& dialogs, TTextRenderer& renderer, TDesktop& desktop,
                             QSize screenSize, QWidget* parent)
    : QMainWindow(parent), editor_(settings, dialogs, renderer, desktop) {
    setObjectName("KerravelForm");
    // Kerravel's own icon once installed; until then the theme's font icon.
    setWindowIcon(QIcon::fromTheme(KERRAVEL_APP_ID, QIcon::fromTheme("preferences-desktop-font",
                                                                      style()->standardIcon(QStyle::SP_DesktopIcon))));
    createMenus();
    createToolBar();
    createClientArea();
    setAcceptDrops(true);
    editor_.SetView(this);
    FormCreate(screenSize);
}

TKerravelForm::~TKerravelForm() { editor_.SetView(nullptr); }

void TKerravelForm::FormCreate(QSize screenSize) {
    const TPlacement placement = ClampPlacement(editor_.Settings(), screenSize.width(), screenSize.height());
    setGeometry(placement.Left, placement.Top, placement.Width, placement.Height);
    if (editor_.Settings().FormMaximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    editor_.FormCreate();
}

void TKerravelForm::run(const std::function<void()>& command) { editor_.RunCommand(command); }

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
        menu->setObjectName(name);
        return menu;
    };
    TEditor& e = editor_;

    QMenu* file = addMenu("File1", "&File");
    addMenuItem(file, "New1", "&New...", [&e] { e.NewFont(); });
    addSeparator(file, "N3");
    addMenuItem(file, "Open1", "&Open...", [&e] { e.OpenFont(); });
    addMenuItem(file, "LoadPalette1", "&Load Palette...", [&e] { e.OpenPalette(); });
    Reopen1 = file->addMenu("&Reopen");
    Reopen1->setObjectName("Reopen1");
    Reopen1->menuAction()->setObjectName("Reopen1Item");
    Reopen1->menuAction()->setEnabled(false);
    addSeparator(file, "N1");
    addMenuItem(file, "SaveAs1", "Save &As...", [&e] { e.SaveFontAs(); });
    addMenuItem(file, "ExportAsBMP1", "Export As &BMP...", [&e] { e.ExportBitmap(); });
    addSeparator(file, "N2");
    auto* exit = new QAction("&Exit", this);
    exit->setObjectName("Exit1");
    connect(exit, &QAction::triggered, this, &QWidget::close);
    file->addAction(exit);

    QMenu* edit = addMenu("Edit1", "&Edit");
    addMenuItem(edit, "ChangeFont1", "&Change Font...", [&e] { e.ChangeFont(); });
    addMenuItem(edit, "IncludePalette1", "&Include Palette", [&e] { e.IncludePalette(); });

    QMenu* view = addMenu("View1", "&View");
    addMenuItem(view, "Information1", "Information...", [&e] { e.ShowInformation(); });

    QMenu* help = addMenu("Help1", "&Help");
    addMenuItem(help, "Contents1", "&Contents", [&e] { e.ShowHelp(); });
    addSeparator(help, "N4");
    addMenuItem(help, "EmailQuorrin1", "&Email Quorrin", [&e] { e.OpenLink(std::string("mailto:") + KERRAVEL_EMAIL); });
    addMenuItem(help, "VelmoorHomePage1", "&Velmoor Web Site", [&e] { e.OpenLink(KERRAVEL_MAKER_URL); });
    addMenuItem(help, "CorvessaWebSite1", "&Corvessa Web Site", [&e] { e.OpenLink(KERRAVEL_COMMUNITY_URL); });
    addSeparator(help, "N5");
    addMenuItem(help, "About1", "&About...", [&e] { e.ShowAbout(); });
}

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
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, ToolBar1);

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
    addToolButton("BNSave", "Save font", icon("document-save", QStyle::SP_DialogSaveButton), [&e] { e.SaveFontAs(); });
    ToolBar1->addSeparator()->setObjectName("ToolButton2");
    addToolButton("BNFont", "Change font", icon("preferences-desktop-font", QStyle::SP_FileDialogDetailedView),
                  [&e] { e.ChangeFont(); });
    addToolButton("BNInformation", "Show Font Imformation", icon("dialog-information", QStyle::SP_MessageBoxInformation),
                  [&e] { e.ShowInformation(); });
    ToolBar1->addSeparator()->setObjectName("ToolButton3");
    addToolButton("BNHelp", "Show Help Contents", icon("help-contents", QStyle::SP_DialogHelpButton),
                  [&e] { e.ShowHelp(); });
}

void TKerravelForm::createClientArea() {
    auto* client = new QWidget(this);
    client->setObjectName("ClientArea");
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ScrollBox1 = new QScrollArea(client);
    ScrollBox1->setObjectName("ScrollBox1");
    ScrollBox1->setBackgroundRole(QPalette::Button);
    ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ScrollBox1->setWidgetResizable(false);
    FontImage = new QLabel;
    FontImage->setObjectName("FontImage");
    FontImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FontImage->resize(0, 0);
    ScrollBox1->setWidget(FontImage);
    layout->addWidget(ScrollBox1, 1);

    Panel1 = new QWidget(client);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(84);
    PaletteImage = new TPaletteImage(Panel1);
    PaletteImage->setObjectName("PaletteImage");
    PaletteImage->move(0, 3);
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
    for (std::size_t i = 0; i < SBarPanels.size(); ++i) {
        auto* panel = new QLabel(SBar);
        panel->setObjectName(QString("SBarPanel%1").arg(i));
        panel->setMinimumWidth(90);
        SBar->addWidget(panel, static_cast<int>(i));
        SBarPanels[i] = panel;
    }
    // Beside the two described panels: what the last render differs in from what was asked.
    SBarReport = new QLabel(SBar);
    SBarReport->setObjectName("SBarReport");
    SBar->addWidget(SBarReport, 1);
    setStatusBar(SBar);
}

void TKerravelForm::OpenFromCommandLine(const QString& path) {
    const std::string font = path.toStdString();
    run([this, font] { editor_.OpenFontPath(font); });
}

void TKerravelForm::closeEvent(QCloseEvent* event) {
    bool canClose = false;
    run([this, &canClose] { canClose = editor_.ConfirmSave(); });
    if (!canClose) {
        event->ignore();
        return;
    }
    const bool maximized = (windowState() & Qt::WindowMaximized) != 0;
    const QRect normal = geometry();
    editor_.FormClose(maximized, {normal.x(), normal.y(), normal.width(), normal.height()});
    event->accept();
}

QString TKerravelForm::droppedFont(const QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile()) {
        return {};
    }
    const QString path = data->urls().front().toLocalFile();
    return IsFontPath(path.toStdString()) ? path : QString();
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
        OpenFromCommandLine(path);
    }
}

// ---- showing the editor's state --------------------------------------------------------------

void TKerravelForm::EditorChanged(TEditorChange what) {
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
    }
}

void TKerravelForm::showTitle() { setWindowTitle(qs(editor_.Title())); }

void TKerravelForm::showPicture() {
    if (!editor_.Picture()) {
        return;
    }
    const QImage image = PreviewToImage(*editor_.Picture());
    if (!image.isNull()) {
        FontImage->setPixmap(QPixmap::fromImage(image));
        FontImage->resize(image.size());
    }
}

void TKerravelForm::showPalette() { PaletteImage->DrawPalette(editor_.Palette()); }

void TKerravelForm::showStatus() {
    SBarPanels[0]->setText(qs(editor_.PaletteSource()));
    SBarPanels[1]->setText(qs(editor_.FontStatus()));
}

void TKerravelForm::showReport() {
    const std::vector<std::string> lines = ReportLines(editor_.RenderReport());
    QStringList all;
    for (const std::string& line : lines) {
        all << qs(line);
    }
    // The first problem in the bar, every one of them on the pointer.
    SBarReport->setText(all.isEmpty() ? QString()
                                      : all.size() == 1 ? all.front()
                                                        : all.front() + QString(" (+%1 more)").arg(all.size() - 1));
    SBarReport->setToolTip(all.join('\n'));
}

void TKerravelForm::showRecentFiles() {
    // An item may be the sender of the running command: detach now, delete once it has returned.
    for (QAction* item : Reopen1->actions()) {
        Reopen1->removeAction(item);
        item->deleteLater();
    }
    RecentItems.fill(nullptr);
    const TRecentFiles& files = editor_.Settings().RecentFiles;
    for (std::size_t slot = 0; slot < files.size(); ++slot) {
        if (files[slot].empty()) {
            continue;
        }
        const QString path = qs(files[slot]);
        auto* item = new QAction(QString(path).replace('&', "&&"), Reopen1);
        item->setObjectName(QString("RecentItem%1").arg(slot));
        item->setData(path);
        connect(item, &QAction::triggered, this, [this, item] {
            const std::string entry = item->data().toString().toStdString();
            run([this, entry] { editor_.RecentFileClick(entry); });
        });
        Reopen1->addAction(item);
        RecentItems[slot] = item;
    }
    Reopen1->menuAction()->setEnabled(!Reopen1->actions().isEmpty());
}

}  // namespace kerravel

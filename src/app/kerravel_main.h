#pragma once
// The main window: menus, tool bar, glyph-strip view, palette grid and status bar around the
// editor. Every handler only runs an editor command through the editor's command runner.

#include <array>
#include <functional>

#include <QMainWindow>
#include <QSize>

#include "kerravel_editor.h"

class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace kerravel {

class TPaletteImage;

// The primary screen's size in pixels.
[[nodiscard]] QSize PrimaryScreenSize();

class TKerravelForm : public QMainWindow, private TEditorView {
    Q_OBJECT
public:
    // The settings are read here (placement, font, recent files) and written back on close.
    TKerravelForm(TSettings& settings, TUserDialogs& dialogs, TTextRenderer& renderer, TDesktop& desktop,
                  QSize screenSize, QWidget* parent = nullptr);
    ~TKerravelForm() override;

    [[nodiscard]] TEditor& Editor() { return editor_; }
    // A font named on the command line opens as Open would.
    void OpenFromCommandLine(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TEditor editor_;
    std::array<QAction*, kNumRecentFiles> RecentItems{};

    QToolBar* ToolBar1 = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    QLabel* FontImage = nullptr;
    QWidget* Panel1 = nullptr;
    TPaletteImage* PaletteImage = nullptr;
    QStatusBar* SBar = nullptr;
    std::array<QLabel*, 2> SBarPanels{};
    QLabel* SBarReport = nullptr;
    QMenu* Reopen1 = nullptr;

    void FormCreate(QSize screenSize);
    void createMenus();
    void createCodePageMenu(QMenu* view);
    void createToolBar();
    void createClientArea();
    QAction* addMenuItem(QMenu* menu, const char* name, const char* caption, std::function<void()> command);
    QToolButton* addToolButton(const char* name, const char* tip, const QIcon& icon, std::function<void()> command);
    void run(const std::function<void()>& command);
    static QString droppedFont(const QDropEvent* event);

    // What the editor asks the window to show again.
    void EditorChanged(TEditorChange what) override;
    void showTitle();
    void showPicture();
    void showPalette();
    void showStatus();
    void showRecentFiles();
    void showReport();
};

}  // namespace kerravel

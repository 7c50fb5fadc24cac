#pragma once
// The main window: menus, tool bar, glyph-strip view, palette grid and status bar around the
// editor. Every handler only runs an editor command through the editor's command runner.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QSize>
#include <QStringList>

#include "kerravel_editor.h"
#include "kerravel_forms.h"
#include "kerravel_sample.h"
#include "kerravel_workbench.h"

class QAction;
class QCheckBox;
class QLabel;
class QSplitter;
class QPlainTextEdit;
class QMenu;
class QPushButton;
class QTableWidget;
class QSpinBox;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace kerravel {

class TGlyphView;
class TPaletteImage;
class TPixelScrollArea;
class TSampleView;

// The primary screen's size in pixels.
[[nodiscard]] QSize PrimaryScreenSize();

class TKerravelForm;

// The editor from start to quit: the settings read from `store` before the window exists, the
// window (given its dialogs by `addForms`, then the font named by `arguments`) until it closes, the
// settings written back after that. A file the store refused is told once the window is shown, a
// save it refused once the window has gone.
int RunEditor(TSettingsBackend& store, TUserDialogs& dialogs, TFontTools& fonts, TDesktop& desktop,
              const QStringList& arguments, const std::function<void(TKerravelForm&)>& addForms);

class TKerravelForm : public QMainWindow, private TEditorView {
    Q_OBJECT
public:
    // The settings are read here (placement, font, recent files) and written back on close.
    TKerravelForm(TSettings& settings, TUserDialogs& dialogs, TFontTools& fonts, TDesktop& desktop,
                  QSize screenSize, QWidget* parent = nullptr);
    ~TKerravelForm() override;

    [[nodiscard]] TEditor& Editor() { return editor_; }
    // The zoom both views show, 1..16.
    [[nodiscard]] int Zoom() const { return zoom_; }
    // The sample text as last laid out, and the compared font's.
    [[nodiscard]] const TSampleLayout& SampleLine() const { return sample_; }
    [[nodiscard]] const TSampleLayout& ComparedSampleLine() const { return comparedSample_; }
    // A font named on the command line opens as Open would.
    void OpenFromCommandLine(const QString& path);
    // A dropped SFT font opens; a dropped font file draws from now on.
    void OpenDropped(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TEditor editor_;
    std::array<QAction*, kNumRecentFiles> RecentItems{};

    QToolBar* ToolBar1 = nullptr;
    TPixelScrollArea* ScrollBox1 = nullptr;
    TGlyphView* FontImage = nullptr;
    QWidget* Panel1 = nullptr;
    QSplitter* Panes = nullptr;  // the strip, the sample line and the comparison, resizable against each other
    TPaletteImage* PaletteImage = nullptr;
    QStatusBar* SBar = nullptr;
    std::array<TElidedLabel*, 2> SBarPanels{};
    TElidedLabel* SBarReport = nullptr;
    QMenu* Reopen1 = nullptr;

    // The workbench beside the described window.
    // Disabled while there is no document.
    std::vector<QAction*> documentActions_;
    // Disabled while the document is not made from a template.
    std::vector<QAction*> templateActions_;
    std::vector<QToolButton*> documentButtons_;
    QAction* Undo1 = nullptr;
    QAction* Redo1 = nullptr;
    QAction* DrawPixels1 = nullptr;
    QAction* DropAside1 = nullptr;
    QAction* ZoomIn1 = nullptr;
    QAction* ZoomOut1 = nullptr;
    QAction* CellGrid1 = nullptr;
    QAction* SampleText1 = nullptr;
    QWidget* SamplePanel = nullptr;
    QPlainTextEdit* SampleEdit = nullptr;
    QSpinBox* SampleWrap = nullptr;
    QSpinBox* SampleCenter = nullptr;
    QCheckBox* SampleMarks = nullptr;
    QSpinBox* SampleBackground = nullptr;
    TPixelScrollArea* SampleBox = nullptr;
    TSampleView* SampleImage = nullptr;
    QLabel* SampleMissing = nullptr;
    // The font compared with, under the sample line.
    QAction* CompareWith1 = nullptr;
    QWidget* ComparePanel = nullptr;
    QLabel* CompareCaption = nullptr;
    TPixelScrollArea* CompareBox = nullptr;
    TSampleView* CompareImage = nullptr;
    QTableWidget* CompareGrid = nullptr;
    QPushButton* BNCloseCompare = nullptr;
    TSampleLayout comparedSample_;
    TElidedLabel* SBarNotice = nullptr;
    TElidedLabel* SBarHover = nullptr;
    TElidedLabel* SBarZoom = nullptr;
    int zoom_ = 1;
    TStripCells cells_;
    TSampleLayout sample_;
    QString sampleDefault_;

    void FormCreate(QSize screenSize);
    void createMenus();
    void createCodePageMenu(QMenu* view);
    void createToolBar();
    void createClientArea();
    void createSamplePanel(QWidget* parent);
    void createComparePanel(QWidget* parent);
    // A line of text in a font: its view, in a scroll area of its own.
    static TPixelScrollArea* lineBox(TSampleView*& view, const char* viewName, const char* boxName, QWidget* parent);
    // As high as a line that many rows high at the zoom, up to a limit.
    void fitLineBox(TPixelScrollArea& box, int lineHeight);
    // The strip pane as high as the zoomed strip, where the window has the room; the rest below it.
    void fitStripPane();
    // Whole-pixel palette cells as large as the window leaves room for.
    void fitPaletteGrid();
    void createWorkbenchMenus(QMenu* view);
    void createEditMenuItems(QMenu* edit);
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
    void showNotice();
    void showSelection();
    void showSample();
    // The text typed, and how the controls beside it lay it out.
    [[nodiscard]] std::u32string sampleText() const;
    [[nodiscard]] TSampleOptions sampleOptions() const;
    // The compared font's line of the same text and the table of differences; hidden without one.
    void showComparison();
    void showComparisonSample();
    // The cell grid, the sample text and its background as the settings hold them.
    void showViewSettings();
    // What follows from every command: the modified marker, the selected colour, what can be run.
    void setAvailable(QAction* action, bool available, const QString& why);
    void showEditState();
    // The message area: a command's notice or hint, else the render report's first line.
    void showMessage(const QString& text);
    void setZoom(int zoom, std::optional<QPoint> anchor = std::nullopt);
    void hoverAt(qint64 x, qint64 y);
    void hoverLeft();

    // The pixel pen: on while Draw Pixels is checked and the zoom is 2x or more.
    [[nodiscard]] bool penActive() const;
    void updatePen();
    void strokeStarted(qint64 x, qint64 y, bool background);
    void strokeTo(qint64 x, qint64 y);
    void paintStroke(const std::vector<TStripPoint>& points);
    // A window's own word in the notice's place, until the next command's notice.
    void showHint(const QString& text);
    void shiftSelectedInk(int direction);
    struct TStroke {
        TStripPoint Last;
        bool Background = false;
        bool Painted = false;  // a step of this stroke is in the history, the next pixels join it
    };
    std::optional<TStroke> stroke_;
};

}  // namespace kerravel

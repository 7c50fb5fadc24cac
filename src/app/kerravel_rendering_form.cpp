#include "kerravel_rendering_form.h"

#include <algorithm>
#include <tuple>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "kerravel_forms.h"
#include "kerravel_limits.h"

namespace kerravel {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

struct TModeText {
    const char* Caption;
    const char* Tip;
};

// In the order of kRenderModes.
const TModeText kModeTexts[] = {
    {"Qt: unsmoothed (the default)", "Qt draws the glyphs without smoothing, as Kerravel always has"},
    {"Mono: FreeType, hinted for black and white", "Every pixel is ink or not; hinting fits the outlines to the pixels"},
    {"Light: FreeType, light hinting, smoothed", "Smoothed coverage, hinted only vertically; the threshold or a ramp "
                                                 "turns it into palette indices"},
    {"Unhinted: FreeType, smoothed as designed", "The outlines as drawn by their designer, smoothed"},
    {"Supersampled: FreeType, 4 x 4 samples", "Each pixel is the share of 16 samples of the unhinted outline"},
};

QSpinBox* makeSpin(QWidget* parent, const char* name, int low, int high) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(low, high);
    return spin;
}

QGroupBox* makeGroup(QWidget* parent, const char* name, const char* caption) {
    auto* group = new QGroupBox(caption, parent);
    group->setObjectName(name);
    group->setCheckable(true);
    group->setChecked(false);
    return group;
}

// Asks for the whole row of tiles, as a plain layout would; narrower only when the screen is.
class TWholeRowScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    [[nodiscard]] QSize sizeHint() const override {
        const QSize row = widget() != nullptr ? widget()->sizeHint() : QSize();
        return row + QSize(2 * frameWidth(), 2 * frameWidth() + horizontalScrollBar()->sizeHint().height());
    }
    [[nodiscard]] QSize minimumSizeHint() const override {
        return QSize(0, sizeHint().height());
    }
};

// The room one preview takes on the screen: as the editor sizes them.
constexpr int kTileWidth = 160;
constexpr int kTileHeight = 96;

}  // namespace

QImage IndexedImage(const TBMImage& image, const TPalette& palette, int zoom) {
    if (image.Width <= 0 || image.Height <= 0 ||
        image.Pixels.size() < static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height)) {
        return {};
    }
    QImage picture(image.Width, image.Height, QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (std::size_t i = 0; i < 256; ++i) {
        colours << qRgb(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
    }
    picture.setColorTable(colours);
    for (int y = 0; y < image.Height; ++y) {
        std::copy_n(image.Pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Width),
                    image.Width, picture.scanLine(y));
    }
    // Nearest neighbour: every pixel stays one square of one colour.
    return picture.scaled(image.Width * zoom, image.Height * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

TPreviewTile::TPreviewTile(TRenderMode mode, QWidget* parent)
    : QFrame(parent), mode_(mode), image_(new QLabel(this)), caption_(new QLabel(RenderModeTitle(mode), this)) {
    setObjectName(QString("Preview") + RenderModeTitle(mode));
    image_->setObjectName("PreviewImage");
    caption_->setObjectName("PreviewCaption");
    image_->setAlignment(Qt::AlignCenter);
    image_->setMinimumSize(kTileWidth, kTileHeight);
    image_->setWordWrap(true);
    caption_->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(image_, 1);
    layout->addWidget(caption_);
    setToolTip(kModeTexts[static_cast<int>(mode)].Tip);
    SetChosen(false);
}

void TPreviewTile::Show(const TModePreview& preview, const TPalette& palette, int zoom) {
    picture_ = preview.Problem.empty() ? IndexedImage(preview.Image, palette, zoom) : QImage();
    if (!preview.Problem.empty()) {
        image_->setPixmap(QPixmap());
        image_->setText(qs(preview.Problem));
    } else if (picture_.isNull()) {
        image_->setPixmap(QPixmap());
        image_->setText("Nothing to see");
    } else {
        image_->setPixmap(QPixmap::fromImage(picture_));
    }
}

void TPreviewTile::SetChosen(bool chosen) {
    // The chosen mode stands out by its frame and its caption.
    setFrameStyle(chosen ? QFrame::Box | QFrame::Plain : QFrame::StyledPanel | QFrame::Sunken);
    setLineWidth(chosen ? 2 : 1);
    QFont font = caption_->font();
    font.setBold(chosen);
    caption_->setFont(font);
}

void TPreviewTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit Clicked(mode_);
    }
}

TRenderingForm::TRenderingForm(TFontLookup& lookup, QWidget* parent) : QDialog(parent), lookup_(lookup) {
    setObjectName("RenderingForm");
    setWindowTitle("Rendering");

    RenderMode = new QComboBox(this);
    RenderMode->setObjectName("RenderMode");
    for (const TRenderMode mode : kRenderModes) {
        RenderMode->addItem(kModeTexts[static_cast<int>(mode)].Caption);
        RenderMode->setItemData(RenderMode->count() - 1, kModeTexts[static_cast<int>(mode)].Tip, Qt::ToolTipRole);
    }
    Threshold = makeSpin(this, "Threshold", kThresholds.Low, kThresholds.High);
    Threshold->setToolTip("The coverage from which a pixel is ink: 1 takes any trace, 255 only full pixels");

    Ramp = makeGroup(this, "Ramp", "Smooth onto a palette &ramp");
    Ramp->setToolTip("Coverage spread over a run of palette entries, from the glyph's edge to full ink, "
                     "in place of the threshold and the glyph colour");
    auto* rampRow = new QHBoxLayout(Ramp);
    rampRow->addWidget(new QLabel("Edge:", Ramp));
    RampFirst = indexSpin(Ramp, "RampFirst", rampRow);
    rampRow->addWidget(new QLabel("Full ink:", Ramp));
    RampLast = indexSpin(Ramp, "RampLast", rampRow);
    rampRow->addStretch(1);

    Outline = makeGroup(this, "Outline", "&Outline");
    Outline8 = new QCheckBox("&8-connected (corners too)", Outline);
    Outline8->setObjectName("Outline8");
    auto* outlineRow = new QHBoxLayout(Outline);
    outlineRow->addWidget(new QLabel("Colour:", Outline));
    OutlineIndex = indexSpin(Outline, "OutlineIndex", outlineRow);
    outlineRow->addWidget(Outline8);
    outlineRow->addStretch(1);

    Shadow = makeGroup(this, "Shadow", "&Shadow");
    ShadowDx = makeSpin(Shadow, "ShadowDx", kShadowOffsets.Low, kShadowOffsets.High);
    ShadowDy = makeSpin(Shadow, "ShadowDy", kShadowOffsets.Low, kShadowOffsets.High);
    ShadowNote = new QLabel("A shadow at 0, 0 lies under the glyph: move it.", Shadow);
    ShadowNote->setObjectName("ShadowNote");
    auto* shadowBox = new QVBoxLayout(Shadow);
    auto* shadowRow = new QHBoxLayout;
    shadowRow->addWidget(new QLabel("Colour:", Shadow));
    ShadowIndex = indexSpin(Shadow, "ShadowIndex", shadowRow);
    shadowRow->addWidget(new QLabel("Right:", Shadow));
    shadowRow->addWidget(ShadowDx);
    shadowRow->addWidget(new QLabel("Down:", Shadow));
    shadowRow->addWidget(ShadowDy);
    shadowRow->addStretch(1);
    shadowBox->addLayout(shadowRow);
    shadowBox->addWidget(ShadowNote);

    auto* fitting = new QGroupBox("Fitting", this);
    fitting->setObjectName("Fitting");
    MetricHeight = new QCheckBox("Keep the strip at the font's ascent + descent (&metric height)", fitting);
    MetricHeight->setObjectName("MetricHeight");
    MetricHeight->setToolTip("For games whose layout needs that height; ink above and below is cut and reported");
    FitCells = new QCheckBox("Grow &cells to hold overhanging ink", fitting);
    FitCells->setObjectName("FitCells");
    MissingBox = new QCheckBox("Draw the face's missing-glyph &box for characters it lacks", fitting);
    MissingBox->setObjectName("MissingBox");
    auto* fittingColumn = new QVBoxLayout(fitting);
    fittingColumn->addWidget(MetricHeight);
    fittingColumn->addWidget(FitCells);
    fittingColumn->addWidget(MissingBox);

    Previews = new QGroupBox(this);
    Previews->setObjectName("Previews");
    // The five tiles side by side scroll where the screen is narrower than they are (at 2x).
    auto* previewScroll = new TWholeRowScroll(Previews);
    previewScroll->setObjectName("PreviewScroll");
    previewScroll->setFrameShape(QFrame::NoFrame);
    previewScroll->setWidgetResizable(true);
    previewScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* tilesRow = new QWidget(previewScroll);
    auto* previewRow = new QHBoxLayout(tilesRow);
    previewRow->setContentsMargins(0, 0, 0, 0);
    previewScroll->setWidget(tilesRow);
    auto* previewBox = new QVBoxLayout(Previews);
    previewBox->addWidget(previewScroll);
    for (const TRenderMode mode : kRenderModes) {
        auto* tile = new TPreviewTile(mode, tilesRow);
        tiles_[static_cast<std::size_t>(mode)] = tile;
        previewRow->addWidget(tile);
        connect(tile, &TPreviewTile::Clicked, this, [this](TRenderMode picked) {
            RenderMode->setCurrentIndex(static_cast<int>(picked));
        });
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    BNOk = buttons->button(QDialogButtonBox::Ok);
    BNOk->setObjectName("BNOk");
    QPushButton* defaults = buttons->addButton("&Defaults", QDialogButtonBox::ResetRole);
    defaults->setObjectName("BNDefaults");
    defaults->setToolTip("Qt's drawing, any trace is ink, no effects, the default fitting");

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow("&Mode:", RenderMode);
    form->addRow("&Threshold:", Threshold);
    auto* effects = new QGridLayout;
    effects->addWidget(Ramp, 0, 0);
    effects->addWidget(Outline, 0, 1);
    effects->addWidget(Shadow, 1, 0);
    effects->addWidget(fitting, 1, 1);
    SeeThroughNote = new QLabel("Colour 0 is see-through in the game: what an effect draws in it does not show.", this);
    SeeThroughNote->setObjectName("SeeThroughNote");
    SeeThroughNote->setWordWrap(true);
    SeeThroughNote->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(effects);
    layout->addWidget(SeeThroughNote);
    layout->addWidget(Previews, 1);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(defaults, &QPushButton::clicked, this, [this] { SetChoices(TRenderChoices{}); });
    connect(RenderMode, &QComboBox::currentIndexChanged, this,
            [this](int index) { modeChosen(kRenderModes[static_cast<std::size_t>(std::clamp(index, 0, 4))]); });
    for (QSpinBox* spin : {Threshold, RampFirst, RampLast, OutlineIndex, ShadowIndex, ShadowDx, ShadowDy}) {
        connect(spin, &QSpinBox::valueChanged, this, [this] { changed(); });
    }
    for (QGroupBox* group : {Ramp, Outline, Shadow}) {
        connect(group, &QGroupBox::toggled, this, [this](bool on) {
            if (on && !filling_) {
                proposeColours();
            }
            changed();
        });
    }
    for (QCheckBox* box : {Outline8, MetricHeight, FitCells, MissingBox}) {
        connect(box, &QCheckBox::toggled, this, [this] { changed(); });
    }
    SetChoices(TRenderChoices{});
}

QSpinBox* TRenderingForm::indexSpin(QWidget* parent, const char* name, QLayout* row) {
    QSpinBox* spin = makeSpin(parent, name, kPaletteIndices.Low, kPaletteIndices.High);
    auto* swatch = new QLabel(parent);
    swatch->setObjectName(QString(name) + "Colour");
    swatch->setFixedSize(16, 16);
    swatch->setFrameStyle(QFrame::Box | QFrame::Plain);
    row->addWidget(spin);
    row->addWidget(swatch);
    swatches_.emplace_back(spin, swatch);
    return spin;
}

void TRenderingForm::showSwatches() {
    for (const auto& [spin, swatch] : swatches_) {
        const int i = spin->value();
        QPixmap colour(swatch->size());
        const auto at = 3 * static_cast<std::size_t>(i);
        colour.fill(QColor(palette_[at], palette_[at + 1], palette_[at + 2]));
        swatch->setPixmap(colour);
        swatch->setToolTip(i == 0 ? QString("Palette entry 0: see-through in the game")
                                  : QString("Palette entry %1").arg(i));
    }
}

void TRenderingForm::SetChoices(const TRenderChoices& choices) {
    filling_ = true;
    const TInkStyle& style = choices.Style;
    mode_ = choices.Mode;
    RenderMode->setCurrentIndex(static_cast<int>(choices.Mode));
    Threshold->setValue(style.Threshold);
    Ramp->setChecked(style.Ramp);
    RampFirst->setValue(style.RampFirst);
    RampLast->setValue(style.RampLast);
    Outline->setChecked(style.Outline);
    OutlineIndex->setValue(style.OutlineIndex);
    Outline8->setChecked(style.Outline8);
    Shadow->setChecked(style.Shadow);
    ShadowIndex->setValue(style.ShadowIndex);
    ShadowDx->setValue(style.ShadowDx);
    ShadowDy->setValue(style.ShadowDy);
    MetricHeight->setChecked(choices.Options.MetricHeight);
    FitCells->setChecked(choices.Options.FitCells);
    MissingBox->setChecked(choices.Options.DrawMissingBox);
    filling_ = false;
    changed();
}

TRenderChoices TRenderingForm::Choices() const {
    TRenderChoices choices;
    choices.Mode = mode_;
    TInkStyle& style = choices.Style;
    style.Threshold = static_cast<std::uint8_t>(Threshold->value());
    style.Ramp = Ramp->isChecked();
    style.RampFirst = static_cast<std::uint8_t>(RampFirst->value());
    style.RampLast = static_cast<std::uint8_t>(RampLast->value());
    style.Outline = Outline->isChecked();
    style.OutlineIndex = static_cast<std::uint8_t>(OutlineIndex->value());
    style.Outline8 = Outline8->isChecked();
    style.Shadow = Shadow->isChecked();
    style.ShadowIndex = static_cast<std::uint8_t>(ShadowIndex->value());
    style.ShadowDx = ShadowDx->value();
    style.ShadowDy = ShadowDy->value();
    choices.Options.MetricHeight = MetricHeight->isChecked();
    choices.Options.FitCells = FitCells->isChecked();
    choices.Options.DrawMissingBox = MissingBox->isChecked();
    return choices;
}

void TRenderingForm::modeChosen(TRenderMode mode) {
    if (filling_ || mode == mode_) {
        return;
    }
    SetChoices(ChoicesInMode(Choices(), mode));
}

void TRenderingForm::changed() {
    if (filling_) {
        return;
    }
    // The threshold means nothing where coverage is full or empty, nor where a ramp takes its place.
    Threshold->setEnabled(ModeSmooths(mode_) && !Ramp->isChecked());
    const bool shadowInPlace = Shadow->isChecked() && ShadowDx->value() == 0 && ShadowDy->value() == 0;
    ShadowNote->setVisible(shadowInPlace);
    SeeThroughNote->setVisible((Ramp->isChecked() && (RampFirst->value() == 0 || RampLast->value() == 0)) ||
                               (Outline->isChecked() && OutlineIndex->value() == 0) ||
                               (Shadow->isChecked() && ShadowIndex->value() == 0));
    BNOk->setEnabled(!shadowInPlace);
    for (const TRenderMode mode : kRenderModes) {
        Tile(mode)->SetChosen(mode == mode_);
    }
    UpdatePreview();
}

void TRenderingForm::UpdatePreview() {
    const TRenderingPreview preview = lookup_.PreviewRendering(Choices());
    for (const TModePreview& mode : preview.Modes) {
        Tile(mode.Mode)->Show(mode, preview.Palette, preview.Zoom);
    }
    Previews->setTitle(QString("%1 at %2x; click one to choose its mode").arg(qs(preview.Font)).arg(preview.Zoom));
    palette_ = preview.Palette;
    ink_ = preview.Ink;
    showSwatches();
}

void TRenderingForm::proposeColours() {
    const TEffectColours proposed = ProposedEffectColours(palette_, ink_);
    const std::tuple<QGroupBox*, QSpinBox*, std::uint8_t> spins[] = {{Ramp, RampFirst, proposed.RampFirst},
                                                                    {Ramp, RampLast, proposed.RampLast},
                                                                    {Outline, OutlineIndex, proposed.Outline},
                                                                    {Shadow, ShadowIndex, proposed.Shadow}};
    for (const auto& [group, spin, index] : spins) {
        if (group->isChecked() && spin->value() == 0) {
            const QSignalBlocker quiet(spin);
            spin->setValue(index);
        }
    }
}

void TRenderingForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnScreen(*this);
}

}  // namespace kerravel

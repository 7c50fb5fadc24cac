/*
 * Lets the user set how glyphs are rendered and previews every mode side by side while the choices
 * change. The controls are made from the ChoiceFields() table and kept in controls_ by field id;
 * SetChoices() writes a set of choices into them and Choices() reads one back. An edit ends in
 * changed(), which updates the notes and OK, then has the lookup draw new previews. A change of
 * mode goes through modeChosen() first, since it may replace other choices too. While filling_ is
 * set these handlers do nothing. The palette and ink of the last preview colour the swatches and
 * feed the proposed effect colours.
 */
#include "kerravel_rendering_form.h"

#include <algorithm>
#include <utility>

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

namespace kerravel {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Caption is the mode's entry in the list; Tip is shown on that entry and on the mode's preview
// tile. A row is found by casting the TRenderMode to int, so a new mode needs its row at the same
// position.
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

// Asks for the whole row of tiles, as a plain layout would; narrower only when the screen is.
class TWholeRowScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // QScrollArea limits its own size hint, which would cut off the row. The scroll bar's height
    // is added even while no bar shows, so one that appears does not cover the captions.
    [[nodiscard]] QSize sizeHint() const override {
        const QSize row = widget() != nullptr ? widget()->sizeHint() : QSize();
        return row + QSize(2 * frameWidth(), 2 * frameWidth() + horizontalScrollBar()->sizeHint().height());
    }
    // The width may shrink to nothing because the row scrolls sideways. The height may not, as the
    // vertical scroll bar is switched off.
    [[nodiscard]] QSize minimumSizeHint() const override {
        return QSize(0, sizeHint().height());
    }
};

// The room one preview takes on the screen: as the editor sizes them.
constexpr int kTileWidth = 160;
constexpr int kTileHeight = 96;

}  // namespace

// Turns palette indices into an RGB picture enlarged `zoom` times. An empty image, or one with
// fewer pixels than its width and height promise, gives a null QImage, which the tile shows as
// text.
QImage IndexedImage(const TBMImage& image, const TPalette& palette, int zoom) {
    if (image.Width <= 0 || image.Height <= 0 ||
        image.Pixels.size() < static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height)) {
        return {};
    }
    QImage picture(image.Width, image.Height, QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (std::size_t i = 0; i < 256; ++i) {
        // The palette holds three bytes per entry, red first: entry 2 is at 6, 7 and 8.
        colours << qRgb(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
    }
    picture.setColorTable(colours);
    // Copied row by row because QImage pads each scan line to a multiple of four bytes: a row 5
    // pixels wide takes 5 bytes in the source and 8 in the picture.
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

// A problem reported for the mode wins over its image, and its text takes the picture's place.
// picture_ is null whenever text is shown.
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
    // The caption's current font is changed rather than a new one made, so only its weight differs
    // between the two states.
    QFont font = caption_->font();
    font.setBold(chosen);
    caption_->setFont(font);
}

void TPreviewTile::mouseReleaseEvent(QMouseEvent* event) {
    // The tile keeps the mouse while the button is held, so the release may lie elsewhere;
    // dragging off the tile before letting go chooses nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit Clicked(mode_);
    }
}

TRenderingForm::TRenderingForm(TFontLookup& lookup, QWidget* parent) : QDialog(parent), lookup_(lookup) {
    setObjectName("RenderingForm");
    setWindowTitle("Rendering");

    // The controls have to exist first: modeList(), group(), spin() and check() only look them up,
    // and the layouts below place what they return.
    makeControls();
    QComboBox* modes = modeList();
    QSpinBox* threshold = spin(TChoice::Threshold);

    QGroupBox* ramp = group(TChoice::Ramp);
    auto* rampRow = new QHBoxLayout(ramp);
    rampRow->addWidget(new QLabel("Edge:", ramp));
    addIndex(TChoice::RampFirst, rampRow);
    rampRow->addWidget(new QLabel("Full ink:", ramp));
    addIndex(TChoice::RampLast, rampRow);
    rampRow->addStretch(1);

    QGroupBox* outline = group(TChoice::Outline);
    auto* outlineRow = new QHBoxLayout(outline);
    outlineRow->addWidget(new QLabel("Colour:", outline));
    addIndex(TChoice::OutlineIndex, outlineRow);
    outlineRow->addWidget(check(TChoice::Outline8));
    outlineRow->addStretch(1);

    QGroupBox* shadow = group(TChoice::Shadow);
    ShadowNote = new QLabel("A shadow at 0, 0 lies under the glyph: move it.", shadow);
    ShadowNote->setObjectName("ShadowNote");
    auto* shadowBox = new QVBoxLayout(shadow);
    auto* shadowRow = new QHBoxLayout;
    shadowRow->addWidget(new QLabel("Colour:", shadow));
    addIndex(TChoice::ShadowIndex, shadowRow);
    shadowRow->addWidget(new QLabel("Right:", shadow));
    shadowRow->addWidget(spin(TChoice::ShadowDx));
    shadowRow->addWidget(new QLabel("Down:", shadow));
    shadowRow->addWidget(spin(TChoice::ShadowDy));
    shadowRow->addStretch(1);
    shadowBox->addLayout(shadowRow);
    shadowBox->addWidget(ShadowNote);

    auto* fitting = new QGroupBox("Fitting", this);
    fitting->setObjectName("Fitting");
    auto* fittingColumn = new QVBoxLayout(fitting);
    fittingColumn->addWidget(check(TChoice::MetricHeight));
    fittingColumn->addWidget(check(TChoice::FitCells));
    fittingColumn->addWidget(check(TChoice::MissingBox));
    // Tab reaches a control before the colours, as the dialog always had it.
    setTabOrder(outline, check(TChoice::Outline8));
    setTabOrder(shadow, spin(TChoice::ShadowDx));
    setTabOrder(spin(TChoice::ShadowDx), spin(TChoice::ShadowDy));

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
    // A click on a tile only moves the list, so both ways of choosing a mode run the same code.
    // Clicking the mode already chosen changes no index and so triggers nothing.
    for (const TRenderMode mode : kRenderModes) {
        auto* tile = new TPreviewTile(mode, tilesRow);
        tiles_[static_cast<std::size_t>(mode)] = tile;
        previewRow->addWidget(tile);
        connect(tile, &TPreviewTile::Clicked, this, [this](TRenderMode picked) {
            modeList()->setCurrentIndex(static_cast<int>(picked));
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
    form->addRow("&Mode:", modes);
    form->addRow("&Threshold:", threshold);
    auto* effects = new QGridLayout;
    effects->addWidget(ramp, 0, 0);
    effects->addWidget(outline, 0, 1);
    effects->addWidget(shadow, 1, 0);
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
    // Connected after the list was filled, so adding its entries does not count as choosing a
    // mode. The clamp keeps an index of -1, which a combo box reports for no selection, inside
    // kRenderModes.
    connect(modes, &QComboBox::currentIndexChanged, this,
            [this](int index) { modeChosen(kRenderModes[static_cast<std::size_t>(std::clamp(index, 0, 4))]); });
    // Comes last because it runs changed(), which uses the notes, the OK button and all the tiles.
    // It also draws the first previews.
    SetChoices(TRenderChoices{});
}

// Like the three lookups below, gives null when the choice's control is of another class, so
// callers must pass a choice of the matching kind.
QComboBox* TRenderingForm::modeList() const {
    return qobject_cast<QComboBox*>(controls_[static_cast<std::size_t>(TChoice::Mode)]);
}

QGroupBox* TRenderingForm::group(TChoice choice) const {
    return qobject_cast<QGroupBox*>(controls_[static_cast<std::size_t>(choice)]);
}

QSpinBox* TRenderingForm::spin(TChoice choice) const {
    return qobject_cast<QSpinBox*>(controls_[static_cast<std::size_t>(choice)]);
}

QCheckBox* TRenderingForm::check(TChoice choice) const {
    return qobject_cast<QCheckBox*>(controls_[static_cast<std::size_t>(choice)]);
}

// Makes one widget per field, its class decided by the field's kind. A field that depends on a
// switch becomes a child of that switch's group box, so the table must list the switch before it;
// unticking the group then disables the field as well.
void TRenderingForm::makeControls() {
    for (const TChoiceField& field : ChoiceFields()) {
        QWidget* parent = field.Alone() ? this : controls_[static_cast<std::size_t>(field.Switch)];
        const char* name = field.Control.Name;
        QWidget* control = nullptr;
        switch (field.Kind) {
        case TChoiceKind::Mode: {
            auto* list = new QComboBox(parent);
            for (const TRenderMode mode : kRenderModes) {
                list->addItem(kModeTexts[static_cast<int>(mode)].Caption);
                list->setItemData(list->count() - 1, kModeTexts[static_cast<int>(mode)].Tip, Qt::ToolTipRole);
            }
            control = list;
            break;
        }
        case TChoiceKind::Switch: {
            auto* box = new QGroupBox(field.Control.Caption, parent);
            box->setCheckable(true);
            // A checkable group box starts out ticked. It is unticked before the signal is
            // connected, so this does not reach changed().
            box->setChecked(false);
            connect(box, &QGroupBox::toggled, this, [this](bool on) {
                // Colours are proposed only when the user ticks the group, not when SetChoices()
                // does, and before changed(), so that the preview is already drawn in them.
                if (on && !filling_) {
                    proposeColours();
                }
                changed();
            });
            control = box;
            break;
        }
        case TChoiceKind::Level:
        case TChoiceKind::Number:
        case TChoiceKind::Index: {
            auto* number = new QSpinBox(parent);
            // The range is set before connecting because it can move the value, and changed() must
            // not run on a half-built dialog.
            number->setRange(field.Range.Low, field.Range.High);
            connect(number, &QSpinBox::valueChanged, this, [this] { changed(); });
            if (field.Kind == TChoiceKind::Index) {
                auto* swatch = new QLabel(parent);
                swatch->setObjectName(QString(name) + "Colour");
                swatch->setFixedSize(16, 16);
                swatch->setFrameStyle(QFrame::Box | QFrame::Plain);
                // The pair ties the swatch to its spin box; addIndex() uses it to place the two
                // together and showSwatches() to colour it.
                swatches_.emplace_back(number, swatch);
            }
            control = number;
            break;
        }
        case TChoiceKind::Flag:
        case TChoiceKind::Either: {
            auto* box = new QCheckBox(field.Control.Caption, parent);
            connect(box, &QCheckBox::toggled, this, [this] { changed(); });
            control = box;
            break;
        }
        }
        control->setObjectName(name);
        if (*field.Control.Tip != '\0') {
            control->setToolTip(field.Control.Tip);
        }
        controls_[static_cast<std::size_t>(field.Id)] = control;
    }
}

// Only fields of kind Index have a swatch; for another number the loop finds none and the spin box
// stands alone.
void TRenderingForm::addIndex(TChoice choice, QLayout* row) {
    QSpinBox* number = spin(choice);
    row->addWidget(number);
    for (const auto& [indexSpin, swatch] : swatches_) {
        if (indexSpin == number) {
            row->addWidget(swatch);
        }
    }
}

// Paints each swatch from palette_, so it must run after UpdatePreview() has stored the new
// palette. A spin box at 5 reads bytes 15 to 17.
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

// Every control set here would fire its own signal; filling_ silences them, and the single
// changed() at the end draws one preview of the complete set instead of several of mixed ones.
void TRenderingForm::SetChoices(const TRenderChoices& choices) {
    filling_ = true;
    // Set directly, because modeChosen() returns at once while filling_ is on.
    mode_ = choices.Mode;
    for (const TChoiceField& field : ChoiceFields()) {
        const std::int32_t value = field.Get(choices);
        QWidget* control = controls_[static_cast<std::size_t>(field.Id)];
        if (auto* list = qobject_cast<QComboBox*>(control)) {
            list->setCurrentIndex(value);
        } else if (auto* box = qobject_cast<QGroupBox*>(control)) {
            box->setChecked(value != 0);
        } else if (auto* number = qobject_cast<QSpinBox*>(control)) {
            number->setValue(value);
        } else if (auto* tick = qobject_cast<QCheckBox*>(control)) {
            tick->setChecked(value != 0);
        }
    }
    filling_ = false;
    changed();
}

TRenderChoices TRenderingForm::Choices() const {
    TRenderChoices choices;
    for (const TChoiceField& field : ChoiceFields()) {
        const QWidget* control = controls_[static_cast<std::size_t>(field.Id)];
        std::int32_t value = 0;
        if (qobject_cast<const QComboBox*>(control) != nullptr) {
            value = static_cast<std::int32_t>(mode_);  // the list shows it; a change of it goes through modeChosen
        } else if (const auto* box = qobject_cast<const QGroupBox*>(control)) {
            value = box->isChecked() ? 1 : 0;
        } else if (const auto* number = qobject_cast<const QSpinBox*>(control)) {
            value = number->value();
        } else if (const auto* tick = qobject_cast<const QCheckBox*>(control)) {
            value = tick->isChecked() ? 1 : 0;
        }
        field.Set(choices, value);
    }
    return choices;
}

void TRenderingForm::modeChosen(TRenderMode mode) {
    if (filling_ || mode == mode_) {
        return;
    }
    // The list already shows the new mode here, but mode_ still holds the old one, so Choices()
    // describes the settings as they were before the switch. Going from Qt to Light,
    // ChoicesInMode() gets the Qt choices and the mode Light, and SetChoices() then stores Light
    // in mode_.
    SetChoices(ChoicesInMode(Choices(), mode));
}

// Brings everything that depends on the choices up to date; UpdatePreview() comes last and renders
// anew on each call, so a spin box redraws the previews at every step.
void TRenderingForm::changed() {
    if (filling_) {
        return;
    }
    // The threshold means nothing where coverage is full or empty, nor where a ramp takes its place.
    spin(TChoice::Threshold)->setEnabled(ModeSmooths(mode_) && !group(TChoice::Ramp)->isChecked());
    const TRenderChoices choices = Choices();
    const TChoiceField* refused = RefusedChoice(choices);
    // The first refused field decides: OK is disabled for any refusal, but only one about the
    // shadow has a note to explain it.
    ShadowNote->setVisible(refused != nullptr && refused->Id == TChoice::Shadow);
    bool seeThrough = false;
    for (const TChoiceField& field : ChoiceFields()) {
        // Counts only effects that are switched on: an outline ticked with colour 0 brings up the
        // note, the same 0 under an unticked outline does not. The lookup relies on every Index
        // field having a switch.
        seeThrough = seeThrough || (field.Kind == TChoiceKind::Index && ChoiceField(field.Switch).Get(choices) != 0 &&
                                    field.Get(choices) == 0);
    }
    SeeThroughNote->setVisible(seeThrough);
    BNOk->setEnabled(refused == nullptr);
    for (const TRenderMode mode : kRenderModes) {
        Tile(mode)->SetChosen(mode == mode_);
    }
    UpdatePreview();
}

// Asks for the previews of all modes with the present choices, not just the chosen one, so the
// tiles can be compared.
void TRenderingForm::UpdatePreview() {
    const TRenderingPreview preview = lookup_.PreviewRendering(Choices());
    for (const TModePreview& mode : preview.Modes) {
        Tile(mode.Mode)->Show(mode, preview.Palette, preview.Zoom);
    }
    Previews->setTitle(QString("%1 at %2x; click one to choose its mode").arg(qs(preview.Font)).arg(preview.Zoom));
    // Kept for later: the swatches read the palette straight away, and proposeColours() uses both
    // when an effect is next ticked.
    palette_ = preview.Palette;
    ink_ = preview.Ink;
    showSwatches();
}

// Fills in colours for the effects that are on and still at 0, which counts as not yet chosen.
// With the outline on at 5 and the shadow just ticked at 0, the outline keeps 5 and the shadow
// gets the proposed index.
void TRenderingForm::proposeColours() {
    const TEffectColours proposed = ProposedEffectColours(palette_, ink_);
    const std::pair<TChoice, std::uint8_t> spins[] = {{TChoice::RampFirst, proposed.RampFirst},
                                                       {TChoice::RampLast, proposed.RampLast},
                                                       {TChoice::OutlineIndex, proposed.Outline},
                                                       {TChoice::ShadowIndex, proposed.Shadow}};
    for (const auto& [choice, index] : spins) {
        QSpinBox* number = spin(choice);
        if (group(ChoiceField(choice).Switch)->isChecked() && number->value() == 0) {
            // Without the blocker each value would run changed() and draw a preview; the group's
            // toggled handler calls it once after all are set.
            const QSignalBlocker quiet(number);
            number->setValue(index);
        }
    }
}

void TRenderingForm::showEvent(QShowEvent* event) {
    // The base class handles the event first, so the centring comes after any placing it does
    // itself.
    QDialog::showEvent(event);
    CentreOnScreen(*this);
}

}  // namespace kerravel

/*
 * Keeps an undo history of commands beside the font they change. An edit is first worked out as a
 * new state, Restore then makes the document match that state, and a TFontChange built from the
 * states before and after goes to Push already done. Undo and Redo call the command back, which
 * rebuilds the wanted state from its stored differences and hands it to Restore again. States
 * share the unedited document through a pointer, so painting on pixels outside the characters
 * works on a copy. The history counts done steps in index_ and remembers in saved_ the count at
 * the last save.
 */
#include "kerravel_history.h"

#include <algorithm>
#include <utility>

namespace kerravel {

void TUndoHistory::Push(std::unique_ptr<TDocumentCommand> command, bool merge) {
    // Joining needs the newest step to be the last one done, with nothing left to redo. It is
    // refused right at the saved state, because the step would grow while saved_ kept the same
    // count and Modified would still report no change. MergeWith comes last since it alters the
    // older step; when it succeeds, the new command is discarded.
    if (merge && index_ == steps_.size() && index_ > 0 && saved_ != index_ && command->Kind() != TStepKind::None &&
        steps_.back()->Kind() == command->Kind() && steps_.back()->MergeWith(*command)) {
        // A joined step may have grown, so the bound on bytes is checked here as well.
        dropOldest();
        return;
    }
    // Undone steps go before the new one is added, otherwise it would land behind them and index_
    // would point at the wrong step.
    steps_.resize(index_);
    if (saved_ && *saved_ > index_) {
        saved_.reset();  // the saved state was undone and is now out of reach
    }
    steps_.push_back(std::move(command));
    ++index_;
    dropOldest();
}

// Runs only from Push, when index_ equals the number of steps. At least one step stays, so index_
// cannot fall below 1 here. Sizes are summed afresh each time because joining changes them.
void TUndoHistory::dropOldest() {
    std::size_t bytes = 0;
    for (const std::unique_ptr<TDocumentCommand>& step : steps_) {
        bytes += step->Bytes();
    }
    std::size_t dropped = 0;
    // With 201 small steps one is dropped: index_ goes from 201 to 200, a saved_ of 10 becomes 9,
    // and a saved_ of 0 is lost. A saved_ equal to the number dropped becomes 0, which undoing
    // everything still reaches.
    while (steps_.size() - dropped > 1 && (steps_.size() - dropped > kMaxSteps || bytes > kMaxBytes)) {
        bytes -= steps_[dropped]->Bytes();
        ++dropped;
    }
    if (dropped == 0) {
        return;
    }
    steps_.erase(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(dropped));
    index_ -= dropped;
    if (saved_) {
        // A saved state before the dropped steps can no longer be reached by undoing.
        saved_ = *saved_ >= dropped ? std::optional<std::size_t>(*saved_ - dropped) : std::nullopt;
    }
}

void TUndoHistory::Undo() {
    if (!CanUndo()) {
        return;
    }
    // index_ moves only after the step has succeeded, so a step that throws is still counted as
    // done. Redo keeps the same order.
    steps_[index_ - 1]->Undo();
    --index_;
}

void TUndoHistory::Redo() {
    if (!CanRedo()) {
        return;
    }
    steps_[index_]->Redo();
    ++index_;
}

std::string TUndoHistory::UndoText() const { return CanUndo() ? steps_[index_ - 1]->Text() : std::string(); }

std::string TUndoHistory::RedoText() const { return CanRedo() ? steps_[index_]->Text() : std::string(); }

void TUndoHistory::Clear(bool saved) {
    steps_.clear();
    index_ = 0;
    // Without a saved state Modified stays true until the next MarkSaved, even with no steps at
    // all.
    saved_ = saved ? std::optional<std::size_t>(0) : std::nullopt;
}

bool TUndoHistory::Modified() const {
    if (!saved_) {
        return true;
    }
    // The steps between the two counts separate the saved state from this one, whichever is later.
    // Saved at 3 and now at 5, or the reverse, it looks at steps 3 and 4; equal counts give an
    // empty range and so false.
    const std::size_t from = std::min(*saved_, index_);
    const std::size_t to = std::max(*saved_, index_);
    return std::any_of(steps_.begin() + static_cast<std::ptrdiff_t>(from), steps_.begin() + static_cast<std::ptrdiff_t>(to),
                       [](const std::unique_ptr<TDocumentCommand>& step) { return step->Counts(); });
}

// ---------------------------------------------------------------------------------------------

void TEditedFont::Reset(std::unique_ptr<TSFTFile> document, std::optional<std::uint16_t> ink) {
    // Unedited is left null, and the copy of the document is put off until Snapshot first needs
    // it.
    state_ = TState{};
    state_.Ink = ink;
    if (document) {
        state_.PaletteIncluded = document->BMHeader.PaletteIncluded();
        state_.Palette = document->Palette;
    }
    document_ = std::move(document);
}

// The copy must be made while the document still carries no edits. Every change taken through here
// therefore has an unedited form to start from, and Restore ignores a state without one.
const TEditedFont::TState& TEditedFont::Snapshot() {
    if (!state_.Unedited && document_) {
        state_.Unedited = CopyDocument(*document_);
    }
    return state_;
}

TEditedFont::TState TEditedFont::Painted(const std::vector<TPaintPixel>& pixels) {
    TState next = Snapshot();
    if (!next.Unedited) {
        return next;
    }
    // PaintedEdits turns pixels inside characters into touch-ups and hands back the remaining ones
    // in loose.
    std::vector<TPaintPixel> loose;
    next.Edits = PaintedEdits(*next.Unedited, next.Edits, pixels, next.Ink, loose);
    if (!loose.empty()) {
        // Pixels of no character belong to the strip as it was loaded.
        std::unique_ptr<TSFTFile> unedited = CopyDocument(*next.Unedited);
        // The shared unedited document is also held by earlier states and undo steps, so the
        // pixels go into a fresh copy. The new pointer also tells Restore to rebuild the document
        // rather than just repaint touch-ups.
        const std::int32_t width = unedited->Images.Get(0).Width;
        std::uint8_t* bytes = unedited->Images.MutablePixels(0);
        const int bytesPerPixel = unedited->BMHeader.BytesPerPixel();
        for (const TPaintPixel& pixel : loose) {
            // Rows follow each other without padding. In a strip 100 wide with 2 bytes per pixel,
            // the pixel at X 3, Y 2 starts at byte (2 * 100 + 3) * 2 = 406; its low byte goes
            // there and its high byte to 407.
            const std::size_t at = (static_cast<std::size_t>(pixel.Y) * static_cast<std::size_t>(width) +
                                    static_cast<std::size_t>(pixel.X)) *
                                   static_cast<std::size_t>(bytesPerPixel);
            bytes[at] = static_cast<std::uint8_t>(pixel.Value);
            if (bytesPerPixel == 2) {
                bytes[at + 1] = static_cast<std::uint8_t>(pixel.Value >> 8);
            }
        }
        next.Unedited = std::move(unedited);
    }
    return next;
}

TEditedFont::TState TEditedFont::Resized(std::uint16_t code, std::int32_t width) {
    TState next = Snapshot();
    if (next.Unedited) {
        next.Edits = ResizedEdits(*next.Unedited, next.Edits, code, width);
    }
    return next;
}

TEditedFont::TState TEditedFont::Shifted(std::uint16_t code, std::int32_t dx) {
    TState next = Snapshot();
    if (next.Unedited) {
        next.Edits = ShiftedEdits(*next.Unedited, next.Edits, code, dx);
    }
    return next;
}

// The document must not be null. It is moved into the state only at the end, after its palette,
// text values and cells have been read.
TEditedFont::TState TEditedFont::Rerendered(std::unique_ptr<TSFTFile> document, std::optional<std::uint16_t> ink) {
    TGlyphEdits all = state_.Edits;
    // insert leaves existing keys alone, so where a character has an edit both in use and aside,
    // the one in use wins.
    all.TouchUps.insert(state_.Aside.TouchUps.begin(), state_.Aside.TouchUps.end());
    all.Metrics.insert(state_.Aside.Metrics.begin(), state_.Aside.Metrics.end());
    TState next;
    next.Ink = ink;
    next.PaletteIncluded = document->BMHeader.PaletteIncluded();
    next.Palette = document->Palette;
    next.TextValues = state_.TextValues;
    // Values the new render already has need no override; dropping it lets them follow the
    // unedited document again.
    if (next.TextValues == document->Header.TextValues()) {
        next.TextValues.reset();
    }
    if (!all.Empty()) {
        TFittedEdits fitted = FitGlyphEdits(all, CharacterCells(*document), document->Images.Get(0).Height);
        next.Edits = std::move(fitted.Fitting);
        next.Aside = std::move(fitted.Aside);
    }
    next.Unedited = std::move(document);
    return next;
}

TEditedFont::TState TEditedFont::WithPalette(std::int32_t included, const TPalette& palette) {
    TState next = Snapshot();
    next.PaletteIncluded = included;
    next.Palette = palette;
    return next;
}

TEditedFont::TState TEditedFont::WithoutAside() {
    TState next = Snapshot();
    next.Aside = TGlyphEdits{};
    return next;
}

TEditedFont::TState TEditedFont::WithTextValues(const TTextValues& values) {
    TState next = Snapshot();
    if (next.Unedited && values == next.Unedited->Header.TextValues()) {
        next.TextValues.reset();
    } else {
        next.TextValues = values;
    }
    return next;
}

void TEditedFont::Restore(const TState& state) {
    if (!state.Unedited) {
        return;  // nothing was ever worked out on this document
    }
    const std::uint16_t ink = state.Ink.value_or(0);
    // Same unedited document (by pointer, not content), same ink and same metrics mean that cells
    // and tables stand as they are. Only touch-ups can differ then, and repainting them avoids
    // building a whole document.
    const bool touchUpsOnly = document_ && state.Unedited == state_.Unedited && state.Ink == state_.Ink &&
                              state.Edits.Metrics == state_.Edits.Metrics;
    if (touchUpsOnly) {
        // A palette alone touches no pixel, so a font without a strip takes one too.
        if (state.Edits.TouchUps != state_.Edits.TouchUps) {
            RepaintTouchUps(*state.Unedited, state_.Edits, state.Edits, ink, *document_);
        }
    } else {
        // The new document is complete before the current one is touched, so a failure here leaves
        // both document and state as they were.
        TEditedDocument edited = ApplyGlyphEdits(*state.Unedited, state.Edits, ink);
        if (document_) {
            edited.Document->FileName = document_->FileName;
            edited.Document->TemplateIndex = document_->TemplateIndex;
            // In place, so that whoever holds the document holds the new one.
            document_->Header = edited.Document->Header;
            document_->Tables = std::move(edited.Document->Tables);
            document_->BMHeader = edited.Document->BMHeader;
            document_->Images = std::move(edited.Document->Images);
        } else {
            document_ = std::move(edited.Document);
        }
    }
    // Palette and text values live outside the edits, so they are set on both paths. The repaint
    // path in particular would otherwise keep the previous header values.
    document_->BMHeader.SetPaletteIncluded(state.PaletteIncluded);
    document_->Palette = state.Palette;
    document_->Header.SetTextValues(state.TextValues.value_or(state.Unedited->Header.TextValues()));
    state_ = state;
}

// ---------------------------------------------------------------------------------------------

std::size_t DocumentBytes(const TSFTFile& document) {
    std::size_t bytes = sizeof(document);
    for (std::int32_t i = 0; i < document.Images.Count(); ++i) {
        bytes += document.Images.Get(i).Pixels.size();
    }
    for (const TSFTCharTable& table : document.Tables) {
        bytes += static_cast<std::size_t>(table.Defs.Count()) * sizeof(TSFTCharDef);
    }
    return bytes;
}

namespace {

// Records only the codes whose entries differ, under the same keys in both maps, with an empty
// optional for "no entry". From {65: a} to {65: b, 66: c}, Before holds 65: a and 66: none, After
// holds 65: b and 66: c. The first loop finds changed and removed entries, the second the added
// ones.
template <typename T>
void takeDifferences(const std::map<std::uint16_t, T>& before, const std::map<std::uint16_t, T>& after,
                     TFontChange::TEntries<T>& entries) {
    const auto entryOf = [](const std::map<std::uint16_t, T>& map, std::uint16_t code) -> std::optional<T> {
        const auto found = map.find(code);
        return found == map.end() ? std::nullopt : std::optional<T>(found->second);
    };
    for (const auto& [code, value] : before) {
        const auto now = after.find(code);
        if (now == after.end() || now->second != value) {
            entries.Before[code] = value;
            entries.After[code] = entryOf(after, code);
        }
    }
    for (const auto& [code, value] : after) {
        if (before.find(code) == before.end()) {
            entries.Before[code] = std::nullopt;
            entries.After[code] = value;
        }
    }
}

// An empty value removes the entry; codes not listed keep what they have.
template <typename T>
void putEntries(const std::map<std::uint16_t, std::optional<T>>& entries, std::map<std::uint16_t, T>& into) {
    for (const auto& [code, value] : entries) {
        if (value) {
            into[code] = *value;
        } else {
            into.erase(code);
        }
    }
}

// This change followed by the next: the earliest before, the latest after.
template <typename T>
void mergeEntries(TFontChange::TEntries<T>& entries, const TFontChange::TEntries<T>& next) {
    // insert keeps a Before already recorded. If 65 went from none to a and then from a to b, the
    // joined step goes from none to b.
    entries.Before.insert(next.Before.begin(), next.Before.end());
    for (const auto& [code, value] : next.After) {
        entries.After[code] = value;
    }
}

}  // namespace

// Each side keeps its unedited document by shared pointer and its small values whole; only the
// edits are reduced to differences.
TFontChange::TFontChange(TStepKind kind, std::string text, TEditedFont& font, const TEditedFont::TState& before,
                         const TEditedFont::TState& after, bool counts)
    : kind_(kind), text_(std::move(text)), font_(font), counts_(counts),
      before_{before.Unedited, before.Ink, before.PaletteIncluded, before.Palette, before.TextValues},
      after_{after.Unedited, after.Ink, after.PaletteIncluded, after.Palette, after.TextValues} {
    takeDifferences(before.Edits.TouchUps, after.Edits.TouchUps, touchUps_);
    takeDifferences(before.Edits.Metrics, after.Edits.Metrics, metrics_);
    takeDifferences(before.Aside.TouchUps, after.Aside.TouchUps, asideTouchUps_);
    takeDifferences(before.Aside.Metrics, after.Aside.Metrics, asideMetrics_);
}

void TFontChange::restore(bool redo) {
    // The differences are laid over the font's current state, so the font must stand at this
    // change's other side, as the history's order ensures.
    TEditedFont::TState state = font_.State();
    const TSide& side = redo ? after_ : before_;
    state.Unedited = side.Unedited;
    state.Ink = side.Ink;
    state.PaletteIncluded = side.PaletteIncluded;
    state.Palette = side.Palette;
    state.TextValues = side.TextValues;
    putEntries(redo ? touchUps_.After : touchUps_.Before, state.Edits.TouchUps);
    putEntries(redo ? metrics_.After : metrics_.Before, state.Edits.Metrics);
    putEntries(redo ? asideTouchUps_.After : asideTouchUps_.Before, state.Aside.TouchUps);
    putEntries(redo ? asideMetrics_.After : asideMetrics_.Before, state.Aside.Metrics);
    font_.Restore(state);
    // Called last, so the callback sees the font already restored.
    if (Restored) {
        Restored(redo);
    }
}

std::size_t TFontChange::Bytes() const {
    std::size_t bytes = sizeof(*this);
    // Only a document this change brought in is counted; one shared by both sides would otherwise
    // be charged again to every step that refers to it.
    if (after_.Unedited && after_.Unedited != before_.Unedited) {
        bytes += DocumentBytes(*after_.Unedited);
    }
    const auto touchUpBytes = [](const std::map<std::uint16_t, std::optional<TTouchUp>>& entries) {
        std::size_t sum = 0;
        for (const auto& [code, touchUp] : entries) {
            sum += sizeof(code) + sizeof(touchUp) + (touchUp ? touchUp->Pixels.size() * sizeof(TPixelEdit) : 0);
        }
        return sum;
    };
    for (const TEntries<TTouchUp>* entries : {&touchUps_, &asideTouchUps_}) {
        bytes += touchUpBytes(entries->Before) + touchUpBytes(entries->After);
    }
    for (const TEntries<TMetricEdit>* entries : {&metrics_, &asideMetrics_}) {
        bytes += (entries->Before.size() + entries->After.size()) *
                 (sizeof(std::uint16_t) + sizeof(std::optional<TMetricEdit>));
    }
    return bytes;
}

void TFontChange::Redo() { restore(true); }

void TFontChange::Undo() { restore(false); }

bool TFontChange::MergeWith(const TDocumentCommand& next) {
    const auto* change = dynamic_cast<const TFontChange*>(&next);
    // A step with a Restored callback joins nothing, since one joined step could not run what both
    // brought along. Everything is checked before the first assignment, so a refusal leaves this
    // step unchanged.
    if (change == nullptr || change->kind_ != kind_ || &change->font_ != &font_ || change->counts_ != counts_ ||
        Restored || change->Restored) {
        return false;
    }
    // before_ stays, so a single undo goes back to where the first of the joined changes began.
    after_ = change->after_;
    mergeEntries(touchUps_, change->touchUps_);
    mergeEntries(metrics_, change->metrics_);
    mergeEntries(asideTouchUps_, change->asideTouchUps_);
    mergeEntries(asideMetrics_, change->asideMetrics_);
    return true;
}

}  // namespace kerravel

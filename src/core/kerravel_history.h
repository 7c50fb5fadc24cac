#pragma once
// Undo and redo. Every change to a document is a command that can undo and redo itself; the
// history keeps them in order and knows whether the document is the one last saved. A window's
// undo stack can wrap each step, calling Undo and Redo here.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kerravel_edits.h"
#include "lec_files.h"

namespace kerravel {

// What a step does. Steps join by kind, so that a caption can change without changing which
// steps make one; None joins nothing.
enum class TStepKind {
    None,
    DrawPixels,
    ChangeWidth,
    ShiftInk,
    ChangeTextValues,
    ImportStrip,
    LoadPalette,
    IncludePalette,
    CodePage,
    Render,
    OwnFont,
    DropAside,
};

class TDocumentCommand {
public:
    virtual ~TDocumentCommand() = default;
    // Called only on a command that has been done and then undone, and the other way round.
    virtual void Redo() = 0;
    virtual void Undo() = 0;
    // Named in the Edit menu after "Undo " and "Redo ".
    [[nodiscard]] virtual std::string Text() const = 0;
    // False for a change that leaves the unsaved-changes flag as it was: a palette loaded into a
    // font that carries one changes the font, yet was never counted as a change to save.
    [[nodiscard]] virtual bool Counts() const { return true; }
    [[nodiscard]] virtual TStepKind Kind() const { return TStepKind::None; }
    // About how much memory the step keeps, for the history's bound.
    [[nodiscard]] virtual std::size_t Bytes() const { return 0; }
    // Takes the next command, of the same kind, into this one when both make one step (the
    // pixels of one drag).
    virtual bool MergeWith(const TDocumentCommand& /*next*/) { return false; }
};

class TUndoHistory {
public:
    // Every render step keeps a whole font, so a long session would otherwise keep gigabytes:
    // past either bound the oldest steps go, and can no longer be undone.
    static constexpr std::size_t kMaxSteps = 200;
    static constexpr std::size_t kMaxBytes = std::size_t{256} * 1024 * 1024;

    // A change that has just been done. Changes undone before it are gone for good. With `merge`,
    // it joins the last step when that one is of its kind, takes it in and is not the state last
    // saved. The newest step is kept even when it alone is over the bound of bytes.
    void Push(std::unique_ptr<TDocumentCommand> command, bool merge = false);
    // Nothing happens when there is nothing to undo or redo.
    void Undo();
    void Redo();
    [[nodiscard]] bool CanUndo() const { return index_ > 0; }
    [[nodiscard]] bool CanRedo() const { return index_ < steps_.size(); }
    [[nodiscard]] std::string UndoText() const;
    [[nodiscard]] std::string RedoText() const;

    // The document as it now is has been saved.
    void MarkSaved() { saved_ = index_; }
    // Another document: nothing to undo or redo; `saved` when it is as some file holds it.
    void Clear(bool saved);
    // Some change that counts lies between the state last saved and this one; always true
    // when no saved state can be reached.
    [[nodiscard]] bool Modified() const;
    [[nodiscard]] std::size_t Count() const { return steps_.size(); }

private:
    std::vector<std::unique_ptr<TDocumentCommand>> steps_;
    std::size_t index_ = 0;  // the steps before it are done
    std::optional<std::size_t> saved_ = 0;

    void dropOldest();
};

// The current document and the hand edits on it. The document is at every moment what the edits
// make of the font as it was rendered or loaded (its unedited form), with the palette it carries.
// Changes are worked out as new states first and take effect by Restore, so one that fails
// half-way leaves the document as it was.
class TEditedFont {
public:
    struct TState {
        // Null while no change has been worked out: the document itself is then unedited.
        std::shared_ptr<const TSFTFile> Unedited;
        TGlyphEdits Edits;  // all fitting the unedited cells
        TGlyphEdits Aside;  // kept for a render whose cells they fit again
        std::optional<std::uint16_t> Ink;  // the value of the font's ink, for a rendered font
        std::int32_t PaletteIncluded = 0;
        TPalette Palette{};
        // The header's text values the user set, kept over a fresh render; none: the unedited
        // document's own.
        std::optional<TTextValues> TextValues;
    };

    TEditedFont() = default;
    TEditedFont(const TEditedFont&) = delete;
    TEditedFont& operator=(const TEditedFont&) = delete;

    // A document as loaded or rendered becomes the current one, without edits.
    void Reset(std::unique_ptr<TSFTFile> document, std::optional<std::uint16_t> ink = std::nullopt);
    // The document the editor shows, or null; this object changes it and nothing else.
    [[nodiscard]] const TSFTFile* Document() const { return document_.get(); }
    // The template a document is drawn from lies outside the states: no step of the font restores it.
    void SetTemplateIndex(std::int32_t index) { document_->TemplateIndex = index; }

    [[nodiscard]] const TGlyphEdits& Edits() const { return state_.Edits; }
    [[nodiscard]] const TGlyphEdits& Aside() const { return state_.Aside; }
    // The state as it is, with its unedited document made.
    [[nodiscard]] const TState& Snapshot();

    // What each change would make of the state. See PaintedEdits, ResizedEdits and ShiftedEdits.
    [[nodiscard]] TState Painted(const std::vector<TPaintPixel>& pixels);
    [[nodiscard]] TState Resized(std::uint16_t code, std::int32_t width);
    [[nodiscard]] TState Shifted(std::uint16_t code, std::int32_t dx);
    // A fresh render of the font: the edits, and those kept aside, made again where their cells
    // have kept their size; the others kept aside. A character's edit in use goes before one aside.
    [[nodiscard]] TState Rerendered(std::unique_ptr<TSFTFile> document, std::optional<std::uint16_t> ink);
    [[nodiscard]] TState WithPalette(std::int32_t included, const TPalette& palette);
    [[nodiscard]] TState WithoutAside();
    // Values equal to the unedited document's are its own again.
    [[nodiscard]] TState WithTextValues(const TTextValues& values);

    // The document becomes what the state makes. Its file name and template stay as they are.
    void Restore(const TState& state);
    [[nodiscard]] const TState& State() const { return state_; }

private:
    std::unique_ptr<TSFTFile> document_;
    TState state_;
};

// About the memory a document's pixels and character tables take.
[[nodiscard]] std::size_t DocumentBytes(const TSFTFile& document);

// A change of the edited font from one state to another, kept as what differs between them.
class TFontChange : public TDocumentCommand {
public:
    // A change already made: the font went from `before` to `after`.
    TFontChange(TStepKind kind, std::string text, TEditedFont& font, const TEditedFont::TState& before,
                const TEditedFont::TState& after, bool counts = true);

    void Redo() override;
    void Undo() override;
    [[nodiscard]] std::string Text() const override { return text_; }
    [[nodiscard]] bool Counts() const override { return counts_; }
    [[nodiscard]] TStepKind Kind() const override { return kind_; }
    // A document of its own where the change drew the font again, and the edits' entries.
    [[nodiscard]] std::size_t Bytes() const override;
    // Joins a change on the same font that counts as this one does.
    bool MergeWith(const TDocumentCommand& next) override;

    // Runs after each undo (false) and redo (true), for what the change brought along beside the
    // font (the editor's font and colour for a render).
    std::function<void(bool redone)> Restored;

    template <typename T>
    struct TEntries {
        std::map<std::uint16_t, std::optional<T>> Before;
        std::map<std::uint16_t, std::optional<T>> After;
    };

private:
    struct TSide {
        std::shared_ptr<const TSFTFile> Unedited;
        std::optional<std::uint16_t> Ink;
        std::int32_t PaletteIncluded = 0;
        TPalette Palette{};
        std::optional<TTextValues> TextValues;
    };

    void restore(bool redo);

    TStepKind kind_;
    std::string text_;
    TEditedFont& font_;
    bool counts_;
    TSide before_;
    TSide after_;
    TEntries<TTouchUp> touchUps_;
    TEntries<TMetricEdit> metrics_;
    TEntries<TTouchUp> asideTouchUps_;
    TEntries<TMetricEdit> asideMetrics_;
};

}  // namespace kerravel

// The undo history: steps undone and redone in order, and whether the document is the one saved.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kerravel_history.h"

namespace kerravel {
namespace {

// Adds its number to a list when redone and takes it off when undone.
class TListStep : public TDocumentCommand {
public:
    // The defaults describe a step that counts as a change, refuses to merge and takes no bytes,
    // so a test passes only the properties it is about.
    TListStep(std::vector<int>& list, int number, bool counts = true, bool merges = false,
              TStepKind kind = TStepKind::DrawPixels, std::size_t bytes = 0)
        : list_(list), numbers_{number}, counts_(counts), merges_(merges), kind_(kind), bytes_(bytes) {
        // The step is already applied when it is built, and the tests expect Push not to apply it
        // again. After pushing 1 and 2 and undoing once the list must be {1}; a Push that also
        // called Redo would leave {1, 1, 2}.
        list_.push_back(number);
    }
    void Redo() override { list_.insert(list_.end(), numbers_.begin(), numbers_.end()); }
    // Cuts as many numbers off the end as this step holds, without looking at their values. That
    // is right only while the step's numbers are the last in the list, so steps have to be undone
    // newest first.
    void Undo() override { list_.resize(list_.size() - numbers_.size()); }
    // The caption comes from the first number alone, so a step keeps its caption after others have
    // merged into it.
    std::string Text() const override { return "Step " + std::to_string(numbers_.front()); }
    bool Counts() const override { return counts_; }
    TStepKind Kind() const override { return kind_; }
    std::size_t Bytes() const override { return bytes_; }
    // Only the flag and the class are checked here, not the kind. The table of kinds below passes
    // steps that are willing to merge and still expects some to stay apart, so that decision has
    // to come from the history.
    bool MergeWith(const TDocumentCommand& next) override {
        const auto* step = dynamic_cast<const TListStep*>(&next);
        if (!merges_ || step == nullptr) {
            return false;
        }
        // The other step put its numbers in the list when it was built, so merging only takes over
        // the record of them. Steps 1 and 2 become {1, 2}, and one Undo then cuts both off.
        numbers_.insert(numbers_.end(), step->numbers_.begin(), step->numbers_.end());
        return true;
    }

private:
    // Held by reference, so the list has to outlive any call of Undo or Redo. The tests declare it
    // before the history for that reason.
    std::vector<int>& list_;
    std::vector<int> numbers_;
    bool counts_;
    bool merges_;
    TStepKind kind_;
    std::size_t bytes_;
};

// Undoes every step it can; how many it undid.
std::size_t undoAll(TUndoHistory& history) {
    std::size_t undone = 0;
    // Ends only because each Undo brings CanUndo closer to false; a history that stood still here
    // would hang the test.
    for (; history.CanUndo(); ++undone) {
        history.Undo();
    }
    return undone;
}

TEST(UndoHistory, StepsAreUndoneAndRedoneInOrderAndANewOneDropsWhatWasUndone) {
    std::vector<int> list;
    TUndoHistory history;
    EXPECT_FALSE(history.CanUndo());
    history.Undo();  // nothing to undo: nothing happens
    history.Push(std::make_unique<TListStep>(list, 1));
    history.Push(std::make_unique<TListStep>(list, 2));
    EXPECT_EQ(history.UndoText(), "Step 2");
    history.Undo();
    EXPECT_EQ(list, (std::vector<int>{1}));
    EXPECT_TRUE(history.CanRedo());
    EXPECT_EQ(history.RedoText(), "Step 2");
    history.Redo();
    EXPECT_EQ(list, (std::vector<int>{1, 2}));
    history.Redo();  // nothing to redo
    EXPECT_EQ(list, (std::vector<int>{1, 2}));

    history.Undo();
    // Step 2 has to be undone before step 3 is built, because building it appends to the list at
    // once. The list goes from {1} to {1, 3}, and the history holds steps 1 and 3.
    history.Push(std::make_unique<TListStep>(list, 3));
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.Count(), 2u);
    history.Undo();
    history.Undo();
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(history.CanUndo());
    EXPECT_EQ(history.UndoText(), "");
}

TEST(UndoHistory, ModifiedFollowsTheStepsBetweenTheSavedStateAndThisOne) {
    std::vector<int> list;
    TUndoHistory history;
    history.Clear(true);
    EXPECT_FALSE(history.Modified());
    history.Push(std::make_unique<TListStep>(list, 1));
    EXPECT_TRUE(history.Modified());
    history.Undo();
    EXPECT_FALSE(history.Modified()) << "undone back to the saved state";
    history.Redo();
    history.MarkSaved();
    EXPECT_FALSE(history.Modified());
    history.Undo();
    EXPECT_TRUE(history.Modified()) << "undone past the saved state";
    history.Redo();

    // A step that does not count leaves the flag as it was, either way.
    history.Push(std::make_unique<TListStep>(list, 2, false));
    EXPECT_FALSE(history.Modified());
    history.Push(std::make_unique<TListStep>(list, 3));
    history.Undo();
    EXPECT_FALSE(history.Modified());
    history.Undo();
    EXPECT_FALSE(history.Modified());

    // Once the saved state was undone and another step taken, it cannot be reached again.
    history.Undo();
    // The save was made after step 1. Undoing that step and pushing step 4 discards it, so undoing
    // step 4 leads to the empty list, which is not what was saved.
    history.Push(std::make_unique<TListStep>(list, 4));
    history.Undo();
    EXPECT_TRUE(history.Modified());

    // A new document never saved is modified from the start.
    history.Clear(false);
    EXPECT_TRUE(history.Modified());
    EXPECT_FALSE(history.CanUndo());
}

TEST(UndoHistory, AMergedStepIsUndoneAsOneButNeverJoinsTheSavedState) {
    std::vector<int> list;
    TUndoHistory history;
    history.Push(std::make_unique<TListStep>(list, 1, true, true));
    history.Push(std::make_unique<TListStep>(list, 2, true, true), true);
    EXPECT_EQ(history.Count(), 1u);
    history.MarkSaved();
    // This push asks to merge just as the second one did, but the save lies in between. Joined,
    // the step would hold 1, 2 and 3, and no undo could stop at the saved {1, 2}.
    history.Push(std::make_unique<TListStep>(list, 3, true, true), true);
    EXPECT_EQ(history.Count(), 2u) << "the saved state stays one to undo to";
    EXPECT_TRUE(history.Modified());
    history.Push(std::make_unique<TListStep>(list, 4, true, true));
    EXPECT_EQ(history.Count(), 3u) << "without merge, a step of its own";
    history.Undo();
    history.Undo();
    EXPECT_FALSE(history.Modified());
    history.Undo();
    EXPECT_TRUE(list.empty()) << "both pixels of the first drag went at once";
}

TEST(UndoHistory, StepsJoinByTheirKindAndNeverByTheirCaption) {
    const struct {
        TStepKind First;
        TStepKind Next;
        int NextNumber;  // its caption is "Step <number>"
        std::size_t Steps;
    } cases[] = {
        {TStepKind::DrawPixels, TStepKind::DrawPixels, 1, 1},
        {TStepKind::DrawPixels, TStepKind::DrawPixels, 2, 1},   // captions differ, the kind does not
        {TStepKind::DrawPixels, TStepKind::ChangeWidth, 1, 2},  // the same caption, another kind
        {TStepKind::None, TStepKind::None, 1, 2},
    };
    for (const auto& row : cases) {
        std::vector<int> list;
        TUndoHistory history;
        history.Push(std::make_unique<TListStep>(list, 1, true, true, row.First));
        // Both steps are willing and the push asks for a merge, so the kinds alone decide the
        // count. Number 1 repeats the caption "Step 1" of the first step, and two steps of kind
        // None stay apart even so.
        history.Push(std::make_unique<TListStep>(list, row.NextNumber, true, true, row.Next), true);
        EXPECT_EQ(history.Count(), row.Steps) << static_cast<int>(row.Next) << " " << row.NextNumber;
    }
}

TEST(UndoHistory, KeepsTheNewestStepsUpToItsBoundOfSteps) {
    std::vector<int> list;
    TUndoHistory history;
    for (int step = 1; step <= 250; ++step) {
        history.Push(std::make_unique<TListStep>(list, step));
    }
    EXPECT_EQ(history.Count(), TUndoHistory::kMaxSteps);
    // Of 250 steps the newest 200 remain, 51 to 250. Undoing them leaves 1 to 50 in the list for
    // good, and the next to redo is step 51.
    EXPECT_EQ(undoAll(history), std::size_t{200});
    EXPECT_EQ(list.size(), 50u) << "the 50 oldest steps are no longer offered";
    EXPECT_EQ(list.back(), 50);
    EXPECT_EQ(history.RedoText(), "Step 51");
}

TEST(UndoHistory, DropsTheOldestStepsOverItsBoundOfBytes) {
    std::vector<int> list;
    TUndoHistory history;
    // Rounded up past a third, so three such steps exceed the bound by at least one byte while two
    // fit. Four pushes therefore leave steps 3 and 4.
    const std::size_t third = TUndoHistory::kMaxBytes / 3 + 1;
    for (int step = 1; step <= 4; ++step) {
        history.Push(std::make_unique<TListStep>(list, step, true, false, TStepKind::Render, third));
    }
    EXPECT_EQ(history.Count(), 2u) << "three would be over the bound";
    EXPECT_EQ(history.RedoText(), "");
    EXPECT_EQ(undoAll(history), std::size_t{2});
    EXPECT_EQ(list, (std::vector<int>{1, 2}));

    // A step over the bound on its own is still undone.
    TUndoHistory large;
    large.Push(std::make_unique<TListStep>(list, 5, true, false, TStepKind::Render, TUndoHistory::kMaxBytes * 2));
    EXPECT_TRUE(large.CanUndo());
    // The large step was kept only because it was the newest. One more byte on top makes it the
    // oldest step over the bound, and it goes.
    large.Push(std::make_unique<TListStep>(list, 6, true, false, TStepKind::Render, 1));
    EXPECT_EQ(large.Count(), 1u);
    EXPECT_EQ(large.UndoText(), "Step 6");
}

TEST(UndoHistory, TheSavedStateStaysRightWhenOldStepsAreDropped) {
    std::vector<int> list;
    TUndoHistory history;
    history.Clear(true);
    for (int step = 1; step <= 150; ++step) {
        history.Push(std::make_unique<TListStep>(list, step));
    }
    history.MarkSaved();
    for (int step = 151; step <= 260; ++step) {
        history.Push(std::make_unique<TListStep>(list, step));
    }
    // The saved state lies 110 steps back, still within reach.
    for (int step = 0; step < 110; ++step) {
        EXPECT_TRUE(history.Modified());
        history.Undo();
    }
    EXPECT_FALSE(history.Modified());
    EXPECT_EQ(list.back(), 150);
    // After 260 pushes steps 61 to 260 are kept. The loop undid 110 of them down to the save at
    // 150, and this undoes the other 90, past the saved state.
    undoAll(history);
    EXPECT_TRUE(history.Modified());

    // Saved, then dropped: modified wherever the undo goes, until saved again, though no step
    // left counts as a change.
    TUndoHistory dropped;
    dropped.Clear(true);
    for (int step = 1; step <= 200; ++step) {
        dropped.Push(std::make_unique<TListStep>(list, step, false));
    }
    EXPECT_FALSE(dropped.Modified());
    // The 201st step pushes out step 1, and the saved state lay before that one. It can no longer
    // be reached, so the document reads as modified although no step counts.
    dropped.Push(std::make_unique<TListStep>(list, 201, false));
    EXPECT_TRUE(dropped.Modified());
    undoAll(dropped);
    EXPECT_TRUE(dropped.Modified()) << "the saved state was the one before the dropped step";
    dropped.MarkSaved();
    EXPECT_FALSE(dropped.Modified());
}

}  // namespace
}  // namespace kerravel

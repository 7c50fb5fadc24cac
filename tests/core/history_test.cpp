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
    TListStep(std::vector<int>& list, int number, bool counts = true, bool merges = false)
        : list_(list), numbers_{number}, counts_(counts), merges_(merges) {
        list_.push_back(number);
    }
    void Redo() override { list_.insert(list_.end(), numbers_.begin(), numbers_.end()); }
    void Undo() override { list_.resize(list_.size() - numbers_.size()); }
    std::string Text() const override { return "Step " + std::to_string(numbers_.front()); }
    bool Counts() const override { return counts_; }
    bool MergeWith(const TDocumentCommand& next) override {
        const auto* step = dynamic_cast<const TListStep*>(&next);
        if (!merges_ || step == nullptr) {
            return false;
        }
        numbers_.insert(numbers_.end(), step->numbers_.begin(), step->numbers_.end());
        return true;
    }

private:
    std::vector<int>& list_;
    std::vector<int> numbers_;
    bool counts_;
    bool merges_;
};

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

}  // namespace
}  // namespace kerravel

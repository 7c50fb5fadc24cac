#pragma once
// What the editor's logic tests start from: an editor on the fake renderer and scripted dialogs,
// its view counting notifications, "Fake Sans" at 12 points chosen, a temporary folder.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kerravel_editor.h"
#include "kerravel_fake_renderer.h"
#include "kerravel_fakes.h"
#include "lec_test_support.h"

namespace kerravel::testing {

// Any name: the fake renderer draws every face alike.
inline const std::string kFakeFace = "Fake Sans";

class TEditorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        settings.FontName = kFakeFace;
        settings.FontSize = 12;
        editor.SetView(&view);
        editor.FormCreate();
    }

    bool run(const std::function<void()>& command) { return editor.RunCommand(command); }
    [[nodiscard]] std::string path(const std::string& name) const { return dir.File(name); }

    TTempDir dir;
    TSettings settings;
    TScriptedDialogs dialogs;
    TRecordingDesktop desktop;
    TFakeTextRenderer renderer;
    TFakeFontTools fonts{renderer};
    TCountingView view;
    TEditor editor{settings, dialogs, fonts, desktop};
};

}  // namespace kerravel::testing

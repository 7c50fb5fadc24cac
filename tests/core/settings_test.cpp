/*
 * Runs LoadSettings and SaveSettings against a store held in memory. The fake backend keeps the
 * values in a map and logs the name of each read and write, so a test can compare both the stored
 * contents and the order of access. Tests either save the sample settings first and then change
 * single entries, or fill the map by hand, before loading into a TSettings. One backend often
 * serves a save and a load in turn, so its map, logs and close count carry over between the calls.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "kerravel_registry.h"
#include "kerravel_settings_samples.h"

using kerravel::TSettings;
using kerravel::testing::ExpectDefaultSettings;
using kerravel::testing::ExpectSameSettings;
using kerravel::testing::SampleSettings;

namespace {

// Both the write log and the read log are compared with this list element by element, so saving
// and loading must use the same order, and a new setting has to be added here at the position
// where it is stored.
const std::vector<std::string> kNames = {
    "FORM_LEFT",      "FORM_TOP",          "FORM_WIDTH",     "FORM_HEIGHT",        "FORM_MAXIMIZED",
    "FONT_NAME",      "FONT_SIZE",         "FONT_BOLD",      "FONT_ITALIC",        "LAST_OPEN_FONT",
    "LAST_OPEN_PALETTE", "LAST_SAVE_FONT", "LAST_EXPORT_BITMAP", "RECENT_FILE_0",   "RECENT_FILE_1",
    "RECENT_FILE_2",  "RECENT_FILE_3",     "RECENT_FILE_4",  "ZOOM",               "CELL_GRID",
    "SAMPLE_TEXT",    "SAMPLE_BACKGROUND", "SAMPLE_WRAP",    "SAMPLE_CENTER",      "SAMPLE_MARKS",
    "NEW_FONT_CODE_PAGE", "RECENT_CODE_PAGE_0", "RECENT_CODE_PAGE_1",
    "RECENT_CODE_PAGE_2", "RECENT_CODE_PAGE_3", "RECENT_CODE_PAGE_4", "RENDER_MODE",  "THRESHOLD",
    "RAMP",           "RAMP_FIRST",        "RAMP_LAST",          "OUTLINE",      "OUTLINE_INDEX",
    "OUTLINE_8",      "SHADOW",            "SHADOW_INDEX",       "SHADOW_DX",    "SHADOW_DY",
    "METRIC_HEIGHT",  "FIT_CELLS",         "MISSING_BOX",        "LAST_RECIPE"};

// A store in memory that records what is asked of it. A value is an integer, a string, or
// (std::monostate) something of a type the store cannot read.
class TFakeBackend : public kerravel::TSettingsBackend {
public:
    using TValue = std::variant<std::monostate, std::int32_t, std::string>;

    bool exists = true;
    bool writable = true;
    // Name of the one value whose write is refused. The attempt still appears in writes, but
    // values stays as it was.
    std::string failingWrite;
    std::map<std::string, TValue> values;
    std::vector<std::string> writes;
    std::vector<std::string> reads;
    // Counts over the backend's whole life: a save followed by a load on the same object gives 2.
    int closes = 0;

    bool OpenForReading() override { return exists; }
    bool OpenForWriting() override { return writable; }
    // An absent value and one of another type both give nullopt, so the caller cannot tell them
    // apart. The type is checked first because std::get would throw on the wrong alternative.
    std::optional<std::int32_t> ReadInteger(const std::string& name) override {
        reads.push_back(name);
        const auto it = values.find(name);
        if (it == values.end() || !std::holds_alternative<std::int32_t>(it->second)) {
            return std::nullopt;
        }
        return std::get<std::int32_t>(it->second);
    }
    // Unlike ReadInteger, an absent name gives an empty string here; nullopt is kept for a value
    // that exists but holds no string.
    std::optional<std::string> ReadString(const std::string& name) override {
        reads.push_back(name);
        const auto it = values.find(name);
        if (it == values.end()) {
            return std::string();
        }
        if (!std::holds_alternative<std::string>(it->second)) {
            return std::nullopt;
        }
        return std::get<std::string>(it->second);
    }
    bool WriteInteger(const std::string& name, std::int32_t value) override {
        // Logged before the failure check, so that a refused write still counts as an attempt.
        writes.push_back(name);
        if (name == failingWrite) {
            return false;
        }
        values[name] = value;
        return true;
    }
    bool WriteString(const std::string& name, const std::string& value) override {
        writes.push_back(name);
        if (name == failingWrite) {
            return false;
        }
        values[name] = value;
        return true;
    }
    bool Close() override {
        ++closes;
        return true;
    }
};

}  // namespace

TEST(SettingsStore, MissingKeyGivesTheDefaults) {
    TFakeBackend backend;
    backend.exists = false;
    backend.values["FORM_WIDTH"] = 1000;
    // Starts from the sample values rather than the defaults, so a load that left the fields
    // untouched would fail. The stored width of 1000 must not be reached either, hence the check
    // that nothing was read.
    TSettings s = SampleSettings();
    kerravel::LoadSettings(s, backend);
    ExpectDefaultSettings(s);
    EXPECT_TRUE(backend.reads.empty());
    EXPECT_TRUE(s.FirstStart);
}

// Only a stored placement makes a start a later one; a store of other values alone does not.
TEST(SettingsStore, AStartWithoutAStoredPlacementIsTheFirst) {
    TFakeBackend backend;
    backend.values["FONT_SIZE"] = 10;
    TSettings s;
    kerravel::LoadSettings(s, backend);
    EXPECT_TRUE(s.FirstStart);
    // ReadInteger gives nullopt for this string, so the width counts as not stored. Only the
    // integer 700 below turns FirstStart off.
    backend.values["FORM_WIDTH"] = std::string("wide");
    kerravel::LoadSettings(s, backend);
    EXPECT_TRUE(s.FirstStart) << "a width that is no number is no placement";
    backend.values["FORM_WIDTH"] = 700;
    kerravel::LoadSettings(s, backend);
    EXPECT_FALSE(s.FirstStart);
    EXPECT_EQ(s.FormWidth, 700);
}

// The eighteen described values in their order, then the workbench's, then the rendering choices.
TEST(SettingsStore, ReadsAndWritesEveryValueInOrder) {
    TFakeBackend backend;
    kerravel::SaveSettings(SampleSettings(), backend);
    EXPECT_EQ(backend.writes, kNames);
    EXPECT_EQ(backend.closes, 1);
    TSettings s;
    kerravel::LoadSettings(s, backend);
    // Saving reads nothing, so the log holds the load's reads alone: every name once, in the
    // list's order.
    EXPECT_EQ(backend.reads, kNames);
    EXPECT_EQ(backend.closes, 2);
    ExpectSameSettings(s, SampleSettings());
}

TEST(SettingsStore, YesNoReadsAnyNonZeroAndWritesOneOrZero) {
    TFakeBackend backend;
    backend.values = {{"FORM_MAXIMIZED", -7}, {"FONT_BOLD", 5}, {"FONT_ITALIC", 0}, {"CELL_GRID", 2},
                      {"SAMPLE_TEXT", 0}};
    TSettings s;
    kerravel::LoadSettings(s, backend);
    EXPECT_TRUE(s.FormMaximized);
    EXPECT_TRUE(s.FontBold);
    EXPECT_FALSE(s.FontItalic);
    EXPECT_TRUE(s.CellGrid);
    EXPECT_FALSE(s.SampleText);
    // Saves into the same map, replacing the raw numbers: -7 loads as true and comes back as 1,
    // while 0 stays 0.
    kerravel::SaveSettings(s, backend);
    EXPECT_EQ(std::get<std::int32_t>(backend.values["FORM_MAXIMIZED"]), 1);
    EXPECT_EQ(std::get<std::int32_t>(backend.values["FONT_BOLD"]), 1);
    EXPECT_EQ(std::get<std::int32_t>(backend.values["FONT_ITALIC"]), 0);
    EXPECT_EQ(std::get<std::int32_t>(backend.values["CELL_GRID"]), 1);
    EXPECT_EQ(std::get<std::int32_t>(backend.values["SAMPLE_TEXT"]), 0);
}

TEST(SettingsStore, WrongTypesFallBackValueByValue) {
    TFakeBackend backend;
    kerravel::SaveSettings(SampleSettings(), backend);
    // Eight entries are spoiled or erased in a store that is otherwise complete. Text is not
    // parsed as a number, so "640" gives the design width and "8" gives a zoom of 1; all other
    // fields must keep their sample values.
    backend.values["FORM_WIDTH"] = std::string("640");
    backend.values["FONT_SIZE"] = std::monostate{};
    backend.values["FONT_NAME"] = 3;
    backend.values["RECENT_FILE_0"] = std::monostate{};
    backend.values.erase("FORM_TOP");
    backend.values.erase("LAST_SAVE_FONT");
    backend.values["ZOOM"] = std::string("8");
    backend.values.erase("SAMPLE_BACKGROUND");
    TSettings s;
    kerravel::LoadSettings(s, backend);
    TSettings expected = SampleSettings();
    expected.FormWidth = kerravel::kDesignFormWidth;
    expected.FontSize = 8;
    expected.FontName = "MS Sans Serif";
    expected.RecentFiles[0] = "";
    expected.FormTop = 0;
    expected.LastSaveFont = "";
    expected.Zoom = 1;
    expected.SampleBackground = 0;
    ExpectSameSettings(s, expected);
}

TEST(SettingsStore, UnopenableKeyWritesNothing) {
    TFakeBackend backend;
    backend.writable = false;
    kerravel::SaveSettings(SampleSettings(), backend);
    EXPECT_TRUE(backend.writes.empty());
    EXPECT_TRUE(backend.values.empty());
}

TEST(SettingsStore, OneFailingWriteDoesNotStopTheOthers) {
    TFakeBackend backend;
    backend.failingWrite = "FONT_NAME";
    kerravel::SaveSettings(SampleSettings(), backend);
    EXPECT_EQ(backend.writes, kNames);
    // Just the refused name is missing from the map. RECENT_FILE_4 comes after FONT_NAME in the
    // order, so finding it stored shows that saving went on.
    EXPECT_EQ(backend.values.size(), kNames.size() - 1);
    EXPECT_EQ(std::get<std::string>(backend.values["RECENT_FILE_4"]), "[section]");
}

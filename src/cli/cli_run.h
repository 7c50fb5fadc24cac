#pragma once
// The commands kerravel-cli-qt runs that need no Qt, from the options the command line gave:
// each returns its exit status or throws as the command functions do.

#include <cstdint>
#include <optional>
#include <string>

#include "cli_options.h"
#include "kerravel_palette.h"

namespace kerravel::cli {

[[nodiscard]] int RunInfo(const TInfoOptions& options);
[[nodiscard]] int RunSet(const TSetOptions& options);
[[nodiscard]] int RunCheck(const TCheckOptions& options);
[[nodiscard]] int RunExport(const TExportOptions& options);
[[nodiscard]] int RunRemoveChars(const TRemoveCharsOptions& options);
[[nodiscard]] int RunDiff(const TDiffOptions& options);
// What `sample` draws, its values read from the options; the text already decoded, which needs Qt.
[[nodiscard]] TSampleJob SampleJob(const TSampleCommandOptions& options, std::u32string text);

// The palette of the file given, else the default one; the code page given, else the default.
[[nodiscard]] TPalette PaletteOrDefault(const std::optional<std::string>& path);
[[nodiscard]] std::int32_t CodePageOrDefault(const std::optional<std::string>& page);

}  // namespace kerravel::cli

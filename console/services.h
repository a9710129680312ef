// The screen services as the fake prompt calls them, on the one console of the run.
#pragma once

#include <optional>

#include "console/printing.h"
#include "console/text.h"

namespace console {

void SetColor(std::optional<int> fg, std::optional<int> bg = std::nullopt,
              std::optional<int> border = std::nullopt);
void ClearScreen();
void PrintString(const Text& text, PrintEnd end);
void PrintSingle(float value, PrintEnd end);
void Locate(int row, int col);
int CursorRow();

// Starts a step of the fake format: waits until the previous step has lasted the build's
// minimum step time, then brings the screen up to date, so that what a step shows is on the
// terminal before its file work and stays there at least that long.
void PaceStep();

}  // namespace console

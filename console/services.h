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

// Lets a step of the fake format last at least the build's minimum step time; the screen is
// brought up to date first.
void PaceStep();

}  // namespace console

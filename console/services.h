// The screen services as the fake prompt calls them, on the one console of the run.
#pragma once

#include <optional>

#include "console/call_site.h"
#include "console/printing.h"
#include "console/text.h"

namespace console {

// Each service notes the place it was called from (its last argument, filled in by the
// compiler) for the report of a failure.
void SetColor(std::optional<int> fg, std::optional<int> bg = std::nullopt,
              std::optional<int> border = std::nullopt, CallSite site = CallSite::here());
void ClearScreen(CallSite site = CallSite::here());
void PrintString(const Text& text, PrintEnd end, CallSite site = CallSite::here());
void PrintSingle(float value, PrintEnd end, CallSite site = CallSite::here());
void Locate(int row, int col, CallSite site = CallSite::here());
int CursorRow(CallSite site = CallSite::here());

// Starts a step of the fake format: waits until the previous step has lasted the build's
// minimum step time, then brings the screen up to date, so that what a step shows is on the
// terminal before its file work and stays there at least that long.
void PaceStep();

}  // namespace console

// docs/benchmarks.md made from a template and the saved output of a run of the benchmarks, so
// that every figure on the page is one that a run printed. In the template:
//   {{NAME}}          the value of the figure NAME (bench/figures.h gives the line format)
//   {{NAME:goal}}     its goal ("<= 1.5"), {{NAME:verdict}} "met" or "MISSED"
//   {{run.KEY}}       what the run's line "run KEY TEXT" says (the date, the commit, the machine)
//   {{figures}}       a table of every figure of the run, so that a new benchmark's figures
//                     appear without a change here; {{figures SCRIPT}} those SCRIPT printed
//   {{missed}}        a list of the figures whose goal the run missed, or a line saying none
//   {{output SCRIPT}} the whole output of SCRIPT, as it printed it
// The output of each script follows a line "run script SCRIPT".
// Outside these, in the template's prose, a figure typed by hand is an error: a decimal number,
// or a number with a unit of measure (ms, us, kB, x, % ...). Code spans and blocks may hold any.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "bench/figures.h"

namespace bench {

struct RunOutput {
    std::vector<Figure> figures;                  // in the order printed
    std::map<std::string, std::string> run;       // "run KEY TEXT" lines
    std::map<std::string, std::string> outputs;   // by script
    std::map<std::string, std::string> scriptOf;  // by figure
    std::vector<std::string> errors;              // a figure printed twice
};

RunOutput ReadRunOutput(const std::string& text);

struct Page {
    std::string text;
    std::vector<std::string> errors;  // placeholders without a figure, figures typed by hand
};

Page RenderPage(const std::string& pageTemplate, const RunOutput& run);

// The figures typed by hand in the template's prose, each with its line number.
std::vector<std::string> HandTypedFigures(const std::string& pageTemplate);

}  // namespace bench

/*
 * Turns a run's saved output into a RunOutput and fills a template's placeholders from it.
 * ReadRunOutput goes through the output once, line by line, sorting it into scripts, run facts and
 * figures. RenderPage then copies the template, asking Resolve for the text of each placeholder.
 * Problems are gathered as strings in the errors lists and nothing stops at the first one, so a
 * caller must look at Page::errors before using Page::text.
 */
#include "bench/page/page.h"

#include <regex>
#include <set>
#include <sstream>

namespace bench {
namespace {

// kRun is also a prefix of kScript, so a line has to be tested against kScript first; otherwise
// "run script a" would be stored as the run fact "script".
constexpr std::string_view kRun = "run ";
constexpr std::string_view kScript = "run script ";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The pointer leads into run.figures, so it holds only while that vector is alive and unchanged.
const Figure* Find(const RunOutput& run, const std::string& name) {
    for (const Figure& figure : run.figures)
        if (figure.name == name) return &figure;
    return nullptr;
}

// The table of the figures `script` printed, or of all where it is empty.
std::string FigureTable(const RunOutput& run, const std::string& script) {
    std::string table = "| figure | value | unit | goal | verdict |\n|---|---|---|---|---|\n";
    for (const Figure& f : run.figures) {
        // at() throws for a figure without an entry; ReadRunOutput records one for every figure it
        // keeps, empty if no script line came before it.
        if (!script.empty() && run.scriptOf.at(f.name) != script) continue;
        table += "| `" + f.name + "` | " + f.value + " | " + (f.unit == "-" ? "" : f.unit) + " | " +
                 f.goal + " | " + f.verdict + " |\n";
    }
    return table;
}

std::string MissedList(const RunOutput& run) {
    std::string list;
    for (const Figure& f : run.figures) {
        if (f.verdict == "MISSED")
            list += "- `" + f.name + "`: " + f.value + (f.unit == "-" ? "" : " " + f.unit) +
                    ", goal " + f.goal + "\n";
    }
    return list.empty() ? "No goal was missed in this run.\n" : list;
}

// What one placeholder stands for; false where the run has nothing for it.
bool Resolve(const std::string& key, const RunOutput& run, std::string& text) {
    if (key == "figures") {
        text = FigureTable(run, "");
        return true;
    }
    if (key == "missed") {
        text = MissedList(run);
        return true;
    }
    if (key.rfind("figures ", 0) == 0) {
        // A script that ran but printed no figures passes this test and gives a table with only
        // its heading.
        if (run.outputs.count(key.substr(8)) == 0) return false;
        text = FigureTable(run, key.substr(8));
        return true;
    }
    if (key.rfind("output ", 0) == 0) {
        const auto it = run.outputs.find(key.substr(7));
        if (it == run.outputs.end()) return false;
        text = it->second;
        return true;
    }
    if (key.rfind("run.", 0) == 0) {
        const auto it = run.run.find(key.substr(4));
        if (it == run.run.end()) return false;
        text = it->second;
        return true;
    }
    // Without a colon the whole key is the name; "a:goal" splits into "a" and "goal".
    const std::size_t colon = key.find(':');
    const Figure* figure = Find(run, key.substr(0, colon));
    if (figure == nullptr) return false;
    const std::string part = colon == std::string::npos ? "" : key.substr(colon + 1);
    if (part.empty())
        text = figure->value;
    else if (part == "goal")
        text = figure->goal;
    else if (part == "verdict")
        text = figure->verdict;
    else
        return false;
    // An empty value, goal or verdict counts as nothing printed, so it becomes an error and not a
    // gap on the page.
    return !text.empty();
}

// The prose of a template line: its code spans and placeholders blanked out.
std::string Prose(const std::string& line) {
    static const std::regex kCode("`[^`]*`|\\{\\{[^}]*\\}\\}");
    return std::regex_replace(line, kCode, " ");
}

}  // namespace

RunOutput ReadRunOutput(const std::string& text) {
    RunOutput run;
    std::set<std::string> seen;
    std::string script;
    for (const std::string& line : Lines(text)) {
        if (line.rfind(kScript, 0) == 0) {
            script = line.substr(kScript.size());
            // Creates the entry even if the script prints nothing, so that its placeholders still
            // resolve.
            run.outputs[script];
            continue;
        }
        // Done before the line is interpreted, so run and figure lines also stay in the script's
        // output.
        if (!script.empty()) run.outputs[script] += line + "\n";
        if (line.rfind(kRun, 0) == 0) {
            // "run date 1 May" gives the key "date" and the text "1 May"; a line with no second
            // blank is dropped.
            const std::size_t blank = line.find(' ', kRun.size());
            if (blank != std::string::npos)
                run.run[line.substr(kRun.size(), blank - kRun.size())] = line.substr(blank + 1);
            continue;
        }
        std::optional<Figure> figure = ParseFigureLine(line);
        if (!figure) continue;
        // The first figure of a name is kept and later ones are only reported, which keeps names
        // unique for Find and scriptOf.
        if (!seen.insert(figure->name).second) {
            run.errors.push_back("the figure " + figure->name + " is printed twice");
            continue;
        }
        // Must come before the move below, which may empty the name.
        run.scriptOf[figure->name] = script;
        run.figures.push_back(std::move(*figure));
    }
    return run;
}

Page RenderPage(const std::string& pageTemplate, const RunOutput& run) {
    Page page;
    page.errors = run.errors;
    for (const std::string& hand : HandTypedFigures(pageTemplate))
        page.errors.push_back("typed by hand: " + hand);
    std::size_t at = 0;
    for (;;) {
        const std::size_t open = pageTemplate.find("{{", at);
        if (open == std::string::npos) break;
        const std::size_t close = pageTemplate.find("}}", open);
        if (close == std::string::npos) {
            // `at` still points before the braces, so the rest of the template is copied unchanged
            // after the loop.
            page.errors.push_back("a {{ without }}");
            break;
        }
        page.text += pageTemplate.substr(at, open - at);
        const std::string key = pageTemplate.substr(open + 2, close - open - 2);
        std::string text;
        if (Resolve(key, run, text)) {
            page.text += text;
        } else {
            page.errors.push_back("the run printed nothing for {{" + key + "}}");
            page.text += "{{" + key + "}}";
        }
        // Moves on in the template only, so braces inside inserted text are never expanded.
        at = close + 2;
    }
    page.text += pageTemplate.substr(at);
    return page;
}

std::vector<std::string> HandTypedFigures(const std::string& pageTemplate) {
    // A decimal number, or a number (with thousands separators) with a unit of measure after it;
    // not one that ends a name such as UTF-8.
    static const std::regex kFigure(
        "\\d+\\.\\d+|(^|[^\\w-])\\d[\\d,]*\\s?(ms|us|µs|ns|s|x|%|B|kB|KB|KiB|MB|MiB|GB|bytes)"
        "(?!\\w)");
    std::vector<std::string> found;
    bool inBlock = false;
    int number = 0;
    for (const std::string& line : Lines(pageTemplate)) {
        // Counts lines in code blocks too, so that the number reported is the template's own.
        ++number;
        if (line.rfind("```", 0) == 0) {
            inBlock = !inBlock;
            continue;
        }
        if (inBlock) continue;
        const std::string prose = Prose(line);
        std::smatch match;
        // Reports only the first match of a line. The match can include the character before the
        // number, so "(12 ms" is cut to "12 ms".
        if (std::regex_search(prose, match, kFigure))
            found.push_back("line " + std::to_string(number) + ": \"" +
                            match.str().substr(match.str().find_first_of("0123456789")) + "\"");
    }
    return found;
}

}  // namespace bench

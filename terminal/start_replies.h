// The questions asked of the terminal at start and the reading of its answers: the cursor's
// style (DECRQSS for DECSCUSR), its colour as found and the terminal's own (OSC 12 ; ? before,
// and after a mark colour and OSC 112), the palette entries (OSC 4 ; n ; ?) and whether a 24-bit
// colour is kept (DECRQSS for SGR). Every question is followed by DA1, which every terminal
// answers, and in order: an answer is known by the number of DA1 answers before it, however late it
// comes, even one that leaves out its entry number (tmux's OSC 4 answers do). Pure: the replies
// come from the key decoder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "terminal/capabilities.h"

namespace terminal {

struct StartQuestions {
    bool palette = false;       // the 16 palette entries
    bool directColour = false;  // whether a 24-bit colour is kept
};

class StartReplies {
  public:
    explicit StartReplies(StartQuestions asked = {});

    // The bytes that ask the questions, each group followed by DA1.
    std::string queries() const;
    // One whole reply as the key decoder hands it on (the bytes after ESC up to the string's
    // end). True when it told something new.
    bool take(std::string_view reply);
    // Every DA1 has been answered: the answers to all the questions have come.
    bool fenced() const { return fences_ >= groups_.size(); }
    // What the answers said; what was not answered, or not in a form sent back safely, is unset.
    const FoundAtStart& found() const { return found_; }

  private:
    enum class Group { StyleAndColour, DefaultColour, PaletteEntry, DirectColour };
    struct Asked {
        Group group;
        int entry = 0;
    };

    bool takeColourString(std::string_view body);
    bool takeControlString(std::string_view body);

    std::vector<Asked> groups_;
    std::size_t fences_ = 0;  // DA1 answers so far: the group the next answer belongs to
    FoundAtStart found_;
};

}  // namespace terminal

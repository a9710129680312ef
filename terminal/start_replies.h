// Reads the terminal's answers to the start-up queries of its cursor (DECRQSS for DECSCUSR,
// OSC 12 ; ?) and of the palette entries it changes (OSC 4 ; n ; ?), fenced by its answer to
// DA1. Pure: the bytes come from the caller.
#pragma once

#include <string>
#include <string_view>

#include "terminal/capabilities.h"

namespace terminal {

class StartReplies {
  public:
    // Appends bytes read from the terminal after the queries were sent.
    void feed(std::string_view bytes);
    // The answer to DA1 has come: answers to the queries sent before it have come too.
    bool fenced() const;
    // What the answers said; what was not answered, or not in a form sent back safely, is unset.
    FoundAtStart found() const;

  private:
    std::string bytes_;
};

}  // namespace terminal

// The page's keyboard: the bytes that the page's terminal sends for each key press arrive here,
// go through the same key decoder as a real terminal's, and wait in a queue as keys, as the
// PC's keyboard buffer does. Pure apart from the clock it is given: the page feeds it, the host
// asks it.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "terminal/key_decoder.h"
#include "terminal/key_queue.h"
#include "terminal/keys.h"

namespace web {

class WebKeyboard {
  public:
    // Milliseconds since some fixed moment.
    using Now = std::function<double()>;

    explicit WebKeyboard(Now now);

    // Bytes from the page's terminal, as a terminal would send them.
    void feed(std::string_view bytes);
    // The next key, if one is complete; a lone ESC becomes the Esc key once nothing has
    // followed it for a while.
    std::optional<platform::Key> take();
    bool keyWaiting();
    // Forgets every key typed ahead and every byte half decoded.
    void discard();

  private:
    void decodeAvailable();

    Now now_;
    platform::KeyDecoder decoder_;
    platform::KeyQueue queue_;
    double lastByte_ = 0;
};

}  // namespace web

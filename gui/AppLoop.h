#pragma once
// Ending the program's message loop without closing its windows (so no close
// event, and no second save question). A test counts the requests instead.

namespace gui {

void EndMessageLoop();

class EndMessageLoopSeam {
public:
    EndMessageLoopSeam();
    ~EndMessageLoopSeam();
    EndMessageLoopSeam(const EndMessageLoopSeam &) = delete;
    EndMessageLoopSeam &operator=(const EndMessageLoopSeam &) = delete;

    int requests = 0;
};

}  // namespace gui

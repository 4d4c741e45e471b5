#pragma once
// Ending the program's message loop without closing its windows (so no close
// event, and no second save question). A test counts the requests instead.

#include "gui/Seam.h"

namespace gui {

void EndMessageLoop();

class EndMessageLoopSeam : public Seam<EndMessageLoopSeam> {
public:
    int requests = 0;
};

}  // namespace gui

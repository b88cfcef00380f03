// Drawing surface that the host hands to the HUD callback.
#pragma once

namespace oapi {

class Sketchpad {
public:
    virtual ~Sketchpad() {}
    // Writes len characters of str with the top left corner at (x, y) pixels.
    virtual bool Text(int x, int y, const char* str, int len) = 0;
};

}  // namespace oapi

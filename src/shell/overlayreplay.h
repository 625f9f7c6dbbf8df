#pragma once

#include "overlay.h"

class ImageCanvas;

// Draws the commands on the image control's canvas, in order.
void ReplayOverlay(ImageCanvas& canvas, const OverlayCommands& commands);

#pragma once

#include "overlay.h"

class ImageCanvas;

// Draws the commands on the image control's canvas, in order.
void ReplayOverlay(ImageCanvas& canvas, const OverlayCommands& commands);

class QPainter;
class ZoomMapping;

// Draws the commands over a zoomed picture, in widget pixels: shapes through the centres of their
// picture pixels, with a pen of fixed width in copy mode, so that they stay visible at any zoom.
void PaintOverlay(QPainter& painter, const ZoomMapping& mapping, const OverlayCommands& commands);

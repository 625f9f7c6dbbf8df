#pragma once

#include <QString>

#include "filestore.h"

// The Brinell ball the operator chose last, kept between runs in "Config/Ball.txt", a UTF-8 line
// "ball_mm=2.5" (a point or a comma). A ball the selector does not offer, or a file that is not
// there, gives the 10 mm ball.

QString BallChoiceName();  // "Config/Ball.txt"

// The selector's position (0..4 for 10, 5, 2,5, 2 and 1 mm). A file that cannot be read gives 0
// and says why in `status`.
int ReadBallPosition(const QString& appFolder, FileStatus* status = nullptr);
FileStatus WriteBallPosition(const QString& appFolder, int position);

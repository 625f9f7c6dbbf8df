#pragma once

#include "docxpackage.h"

// The zip of the parts, in their order, built in memory by libzip on one thread with its default
// compression: the yardstick the report benchmark measures the report against.
std::optional<QByteArray> LibzipParts(const std::vector<PackagePart>& parts,
                                      QString* error = nullptr);

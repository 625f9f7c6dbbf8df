#pragma once

#include <QByteArray>
#include <QImage>

// The picture as a PNG file (8-bit RGB; transparency flattened onto white), written in one pass:
// no row filter and zlib's fastest level. Meant for charts: flat colours and thin lines, which
// this packs well at a fraction of the time a general-purpose writer takes. Empty for a null
// picture or when zlib fails.
QByteArray EncodeFastPng(const QImage& picture);

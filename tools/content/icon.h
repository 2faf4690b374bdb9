#pragma once
// The program's icon for desktop menus: the show's striped sun setting into a dark sea
// under the dusk sky, on a rounded tile with transparent corners.

#include "tools/content/byte_buffer.h"
#include "tools/content/canvas.h"

// The icon at `size` × `size` pixels (16 to 1024), straight (not premultiplied) alpha.
Canvas paintIcon(int size);

// paintIcon as an RGBA PNG.
Bytes iconPng(int size);

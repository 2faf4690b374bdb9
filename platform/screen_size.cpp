/*
 * Holds the show's frame size, 640x480 until the window sets it.
 */
#include "platform/screen_size.h"

int screenWidth = 640;
int screenHeight = 480;

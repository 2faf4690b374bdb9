/*
 * Holds the window size shared across the program, 640 by 480 until assigned otherwise.
 */
#include "app/screen.h"

int screenWidth = 640;
int screenHeight = 480;

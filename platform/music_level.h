#pragma once
// The soundtrack's output level as the effects read it.

// (left + right) / 256 of the music stream's level word (each channel 0..128): about 1 at
// full scale on both channels, 0 before the music plays or without an audio player.
float musicLevel();

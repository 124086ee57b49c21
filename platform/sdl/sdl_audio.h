// Read-only queries of the audio unit's state, for the audio tests: they let a
// test see what plays without listening (the dummy audio driver mixes in real
// time but outputs nothing). The language logic never uses them.
#pragma once

// How many copies of the sound play now: 0..its play buffers; 0 for a
// negative or unknown handle and while audio is not open.
int sdl_sound_copies_playing(int sound);

// Whether a music plays now (false while audio is not open).
bool sdl_music_playing();

#pragma once
#include <cstdint>

// The side the texture gets: the power of two above n, or the one below
// when n is under about two thirds of the way to the next.
int round_to_power_of_two(int n);

// Bilinear resampling in 16.16 fixed point for 8, 24 or 32 bits per pixel;
// other sizes write nothing. Sides below 1 write nothing.
void resampleImage(int iBitsPerPixel, const std::uint8_t* pSource, int iSourceWidth, int iSourceHeight,
                   std::uint8_t* pDest, int iDestWidth, int iDestHeight);

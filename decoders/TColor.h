#pragma once
// Colours as the panels' tables give them: 0x00BBGGRR.
#include <cstdint>

using TColor = uint32_t;

constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBlack = 0x000000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clGreen = 0x008000;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clGray = 0x808080;
constexpr TColor clBlue = 0xFF0000;

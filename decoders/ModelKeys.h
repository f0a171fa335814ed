#pragma once
// The keys of each model as cells of KeyResults, in the order of its drawing (its row of
// decoders/Models.h): the one list the panels draw their keys from and a run counts them by.
#include <cstdint>
#include <span>

// Empty for ModelNone and any other code.
std::span<const int> ModelKeyCells(int32_t model);

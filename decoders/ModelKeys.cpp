/*
 * Maps a model code to a constant list of cells; the arrays have static storage, so a returned
 * span stays valid while the program runs.
 */
#include "decoders/ModelKeys.h"

#include "data/Dat_unit.h"

namespace {
// Position carries the drawing order, so the lists must not be sorted.
constexpr int AspenCells[] = {11, 20, 19, 26, 21, 22};
constexpr int BirchCells[] = {13, 15, 23, 14, 16, 24, 26, 27, 28, 21, 22};
constexpr int CedarCells[] = {17, 18, 13, 15, 23, 14, 16, 24, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 11, 21, 22};
constexpr int LarchCells[] = {13, 14, 15, 16, 17, 18, 19, 24, 23, 20, 1,  2,  3, 4,
                              5,  6,  7,  8,  9,  10, 0,  11, 12, 26, 21, 25, 22};
} // namespace

std::span<const int> ModelKeyCells(int32_t model) {
    switch (model) {
    case ModelAspen: return AspenCells;
    case ModelBirch: return BirchCells;
    case ModelCedar: return CedarCells;
    case ModelLarch: return LarchCells;
    default: return {};
    }
}

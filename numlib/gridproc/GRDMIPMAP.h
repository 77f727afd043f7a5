#pragma once
// Gap filling of a working grid from a pyramid of level grids: level 0 is the
// grid on its lattice; each further level takes every other node of the one
// below (about half the columns and rows at twice the spacing, anchored at the
// first node) and pushes its data edges one node outward (two on level 1);
// the top level (at most three columns or rows) is set to the mean of level 1.
// Going down, every dummy node of a level takes the cubic-convolution value of
// the level above it, so the finest grid ends without dummies.
//
// Levels are held in memory while they fit the memory budget
// (MemoryBudget.h); others live in temporary level files in the temporary
// folder. Both ways give the same grid.
#include <cstdint>
#include <string>

namespace gridproc {

// The caller's view of one call (GRDMIPMAP's arguments).
struct MipmapRequest {
    std::string name;                 // working grid read (unless in_memory) and written when outname is blank;
                                      // blank with in_memory and a blank outname: the array alone is filled
    const int32_t* iheader = nullptr; // GRID_IHEADER of name: 5, 6, 7, 8, 9 are read
    const double* rheader = nullptr;  // GRID_RHEADER of name: 1, 3, 5, 6 are read
    int32_t nx = 0, ny = 0;           // the level-0 lattice
    int32_t ioff = 0, joff = 0;       // file column j is lattice column j + ioff; row i is i + joff
    bool in_memory = false;           // values from `grid`, which also receives the filled lattice
    float* grid = nullptr;            // nx x ny, row 1 first
    std::string outname;              // when not blank: the filled grid goes here, name unchanged
    float zmin = 0.0f, zmax = 0.0f;   // written into the output header
    // When set, the output header gets the filled grid's range instead, and
    // zmin, zmax come back holding it.
    bool store_filled_range = false;
    // When set, the levels are built by smoothing instead of sampling (see
    // grdmipmap_v2).
    bool smoothed_levels = false;
};

struct MipmapResult {
    int32_t nfill = 0; // dummy nodes replaced, summed over every level
    float zmin = 0.0f, zmax = 0.0f;
};

// Statuses: 0; kArgumentsRefused (-1) for NX or NY of 3 or less, offsets that
// do not place the file inside the lattice, or no valid node; kInputUnusable
// (-999) name missing or unopenable; kInputShort (-996) name shorter than its
// header says; kFirstOutputFailed (-998) the output cannot be made;
// kOutputWriteFailed (-995); kNoMemory (-994) not even the rows fit.
int32_t grdmipmap(const MipmapRequest& req, MipmapResult& result);

// The smoothing form: node (j, i) of level k is the weighted mean of the 3 x 3
// block of level k-1 centred on node (2j-1, 2i-1) (binomial weights 1/16,
// 1/8, 1/4 on levels 1 and 2, the 1/9 box above), made only when all nine
// block nodes exist and are valid. Each level then gets one smoothing pass in
// place of the edge push: a dummy whose valid neighbours carry at least half
// the centre weight takes their weighted mean. The top level keeps its valid
// values and only its dummies take the level-1 mean (also when the build stops
// early, so that no dummy can reach the finest grid). The fill down is the
// same as grdmipmap's. Statuses as grdmipmap's.
int32_t grdmipmap_v2(const MipmapRequest& req, MipmapResult& result);

// Number of halvings until a count reaches 3 or less: 100 x 60 gives 5, 4 x 4 gives 1.
int32_t mipmap_level_count(int32_t nx, int32_t ny);

} // namespace gridproc

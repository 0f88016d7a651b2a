#pragma once
// What a stopped scan keeps: the entries it measured, as a tree of their own.

#include "plotmere/scan/node.h"

namespace plotmere::scan::detail {

// A new tree of the entries of `walked` that were measured, the ones a stopped walk never
// reached left out. A folder is partial() when it was marked so, lost an unmeasured child or
// holds a partial folder. Totals are added up again from the entries' own sizes, hard links
// settled as a whole scan settles them (the first link met in walk order keeps the blocks), so
// whatever the walk had added up before it stopped is not counted twice.
Tree keep_measured(const Tree& walked);

}  // namespace plotmere::scan::detail

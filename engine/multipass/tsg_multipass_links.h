#pragma once

class TsgSpatial;

// Whether pTarget is pFrom or lies below it, through node children and the
// spatials that multi-pass nodes hold: a node may not hold what reaches back
// to it, which would keep it alive for good and draw it inside itself.
bool TsgMultipassReaches(TsgSpatial* pFrom, const TsgSpatial* pTarget);

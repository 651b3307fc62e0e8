#pragma once
// The night sky's jetty: a deck of planks on posts standing in the water,
// its planks the texture displacement's relief of their own picture.
#include "engine/math/tsg_vector3f.h"

struct ShowDocumentC;
class TsgNode;

namespace show {

// The planks' picture joins the document: before the scene that wears it.
void add_jetty_picture(ShowDocumentC& document);
// The jetty running `length` out along -z from `shore`, its deck `deck`
// above the water's level there.
TsgNode* night_jetty(const TsgVector3f& shore, float length, float deck);

}  // namespace show

#pragma once

class TsgObject;

// The indexed draw of a triangle mesh with the arrays the mesh draw set up:
// triangles or a strip, nothing for other primitive types, no target, a
// target that is not a mesh or an empty mesh.
void TsgDrawTargetMesh(TsgObject* pTarget);

#pragma once

class TsgRenderer;
class TsgSpatial;

// Drop the renderer's program and texture names of every geometry and
// spatial of a scene subtree.
void TsgReleaseAllShaderPrograms(TsgRenderer* pRenderer, TsgSpatial* pSubtree);
void TsgReleaseAllTextures(TsgRenderer* pRenderer, TsgSpatial* pSubtree);

#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/tsg_color_rgb.h"
#include "engine/math/tsg_vector2f.h"
#include "engine/math/tsg_vector3f.h"

class TsgTriMesh;

// Writes the attributes of a patch's grid vertices into an output mesh from
// the Bezier weights of each vertex: value weights, and the weights of the
// two parameter derivatives that give the normal.
class TsgBezierGridWriter {
public:
    TsgBezierGridWriter(const std::int32_t* aiIndex, std::int32_t iCount, const TsgVector3f* aCtrlPos,
                        const TsgColorRGB* aCtrlColor, const TsgVector2f* aCtrlTex, TsgTriMesh* pOutput);

    // Weight arrays of the control layout, filled by the patch per vertex.
    double* Weights() { return m_aW.data(); }
    double* WeightsS() { return m_aWs.data(); }
    double* WeightsR() { return m_aWr.data(); }
    // Writes the vertex with the current weights at that output number.
    void Write(std::int32_t iVertex);

    // Bernstein polynomial of degree n and its derivative.
    static double Bernstein(int n, int k, double t);
    static double BernsteinDerivative(int n, int k, double t);
    // x^e, with 1 for e = 0 (also for x = 0) and 0 for negative e.
    static double Power(double x, int e);

private:
    const std::int32_t* m_aiIndex;
    std::int32_t m_iCount;
    const TsgVector3f* m_aCtrlPos;
    const TsgColorRGB* m_aCtrlColor;
    const TsgVector2f* m_aCtrlTex;
    TsgVector3f* m_aPos = nullptr;
    TsgVector3f* m_aNormal = nullptr;
    TsgColorRGB* m_aColor = nullptr;
    TsgVector2f* m_aTex = nullptr;
    std::vector<double> m_aW;
    std::vector<double> m_aWs;
    std::vector<double> m_aWr;
};

// Writes the triangles (v, v+1, v+W), (v+1, v+W+1, v+W) of a grid of rows
// cells high and columns cells wide, v = (columns + 1) i + j.
void TsgWriteQuadGridTriangles(std::int32_t iRows, std::int32_t iColumns, TsgTriMesh* pOutput,
                               std::int32_t iVertexStart, std::int32_t& iTriangleStart);

#pragma once

// How a box projects onto an axis: map type 6 (a face at each end), 7 (an
// edge) or 8 (a vertex); the vertex numbers of the end features (vertex:
// indices 0 and 7; edge: 0-1 and 6-7; face: 0-3 and 4-7, each face in order
// around it) and the projection's interval.
struct TsgBoxAxisConfig {
    int m_iMapType = 0;
    int m_aiIndex[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    float m_fMin = 0.0f;
    float m_fMax = 0.0f;
};

struct TsgBoxAxisConfigd {
    int m_iMapType = 0;
    int m_aiIndex[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    double m_dMin = 0.0;
    double m_dMax = 0.0;
};

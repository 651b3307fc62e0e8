/*
 * Describes the three enable flags, the scale and the bias in one static table, while the
 * constructor leaves the registering to the inherited RegisterFields.
 */
#include "engine/render/tsg_polygon_offset_state.h"

TsgPolygonOffsetState::TsgPolygonOffsetState() { RegisterFields(); }

std::span<const TsgValueField<TsgPolygonOffsetState>> TsgPolygonOffsetState::Fields()
{
    // Static, because the returned span only points at the array.
    static const TsgValueField<TsgPolygonOffsetState> FIELDS[] = {
        {&TsgPolygonOffsetState::m_bFillEnabled, 1424, 1, "fill enabled ="},
        {&TsgPolygonOffsetState::m_bLineEnabled, 1425, 2, "line enabled ="},
        {&TsgPolygonOffsetState::m_bPointEnabled, 1426, 3, "point enabled ="},
        {&TsgPolygonOffsetState::m_fScale, 1427, 4, "scale ="},
        {&TsgPolygonOffsetState::m_fBias, 1428, 5, "bias ="},
    };
    return FIELDS;
}

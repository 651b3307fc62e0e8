#pragma once
#include "player/sdk/doc_kind.h"
#include "player/sdk/color.h"
#include "player/sdk/param_group.h"
#include "player/sdk/vec2f.h"

class ColorParameterC;
class IntParameterC;
class Vector2ParameterC;

// "Border": a quad of one colour behind each image quad, grown outward by
// "Size" and moved per corner by the shifts.
class BorderParamGroupC : public DocKindC<BorderParamGroupC, ParamGroupI> {
public:
    enum ParamId { BORDER, COLOR, SIZE, UL_SHIFT, UR_SHIFT, BR_SHIFT, BL_SHIFT, PARAM_COUNT };
    static constexpr uint32_t CHUNK_VERSION = 2;

    BorderParamGroupC();
    BorderParamGroupC(EffectI* parent, int id);
    explicit BorderParamGroupC(DocObjectI* source);
    ~BorderParamGroupC() override;
    BorderParamGroupC(const BorderParamGroupC&) = delete;
    BorderParamGroupC& operator=(const BorderParamGroupC&) = delete;

    BorderParamGroupC* create() override { return new BorderParamGroupC(); }
    DocObjectI* create_from(DocObjectI* source) override { return new BorderParamGroupC(source); }
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;
    int get_param_count() const override { return PARAM_COUNT; }
    ParameterI* get_param(int index) const override;

    // Evaluates the group at t; a disabled border keeps the rest as it was.
    virtual void read_state(int time);

    bool is_enabled() const { return m_bEnabled; }
    const ColorC& get_color() const { return m_cColor; }
    int get_size() const { return m_iSize; }
    // In corner order: bottom left, bottom right, upper right, upper left.
    const Vec2fC* get_shifts() const { return m_aShifts; }

private:
    friend class DocKindC<BorderParamGroupC, ParamGroupI>;
    void take_from(const BorderParamGroupC& group, bool copying);
    void create_params();

    IntParameterC* m_pBorder = nullptr;
    ColorParameterC* m_pColor = nullptr;
    IntParameterC* m_pSize = nullptr;
    Vector2ParameterC* m_pUlShift = nullptr;
    Vector2ParameterC* m_pUrShift = nullptr;
    Vector2ParameterC* m_pBlShift = nullptr;
    Vector2ParameterC* m_pBrShift = nullptr;
    bool m_bEnabled = false;
    ColorC m_cColor{0.0f, 0.0f, 0.0f, 1.0f};
    int m_iSize = 0;
    Vec2fC m_aShifts[4];
};

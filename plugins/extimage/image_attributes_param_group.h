#pragma once
#include "player/sdk/param_list_group.h"

// "Attributes": a parameter list whose "Selection" offers the maps of the
// file linked by "Image Maps" whenever that link changes.
class ImageAttributesParamGroupC : public ParamListGroupC {
public:
    enum ParamId { FILL_COLOR, IMAGE_SOURCE, IMAGE_MAPS, SELECTION, FILTER_MODE };

    ImageAttributesParamGroupC() = default;
    ImageAttributesParamGroupC(EffectI* parent, const char* name, int id) : ParamListGroupC(parent, name, id) {}
    explicit ImageAttributesParamGroupC(DocObjectI* source) : ParamListGroupC(source) {}

    ImageAttributesParamGroupC* create() override { return new ImageAttributesParamGroupC(); }
    DocObjectI* create_from(DocObjectI* source) override { return new ImageAttributesParamGroupC(source); }
    // 1 when "Image Maps" changed and "Selection" was rebuilt, else 0; the
    // change is passed on to the effect either way.
    int notify_parent(int param_id, int time) override;
};
